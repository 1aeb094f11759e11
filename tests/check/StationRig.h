#pragma once

#include "ChildProcess.h"
#include "E2eEnvironment.h"
#include "PgServer.h"
#include "ReadOnlyFile.h"
#include "ScratchFolder.h"
#include "StoreTestSupport.h"

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A station of a test's own: the real kxr-check --station in a temporary world (a links folder
// where keyboard emulators are plugged and unplugged, a data folder for its spool), with a plan
// and a results store, its screen read from its standard output.
class StationRig {
public:
    // A plan of three steps (the LEDs, two keys) that expects firmware 1.00: kxr-sim --firmware
    // 0.99 fails it at its identity.
    static constexpr const char* kPlan = "name = \"station plan\"\n"
                                         "[expect]\nfirmware = \"1.00\"\n"
                                         "[[step]]\nname = \"every LED on\"\nsend = \"Led+Al\"\n"
                                         "reply = \"[Ok]\"\n"
                                         "[[step]]\nsend = \"Led+#\"\nkeys = [13, 45]\n"
                                         "reply = \"[Ok]\"\n";

    // `results`: --results, a SQLite file or a PostgreSQL URI.
    explicit StationRig(std::string results, const std::string& plan = kPlan)
        : results_(std::move(results)) {
        std::ofstream(PlanPath()) << plan;
    }
    StationRig(const StationRig&) = delete;
    StationRig& operator=(const StationRig&) = delete;

    std::string PlanPath() const { return data_.Path() + "/plan.toml"; }
    const std::string& Folder() const { return data_.Path(); }
    const std::string& Results() const { return results_; }
    const E2eEnvironment& World() const { return env_; }

    // The variables of every program of the rig: the world's, and the data folder (the spool).
    ChildProcess::Env Env() const {
        ChildProcess::Env env = env_.Env();
        env["XDG_DATA_HOME"] = data_.Path() + "/data";
        env["NO_COLOR"] = "";
        return env;
    }

    // The station, once it waits for its first keyboard. `input`: its standard input;
    // `output`: a terminal for its standard output (none: a pipe); `env`: variables besides the
    // rig's.
    ChildProcess& Start(const std::vector<std::string>& more = {},
                        const std::string& input = "/dev/null", const std::string& output = {},
                        const ChildProcess::Env& env = {}) {
        std::vector<std::string> args = {"--station", "--plan", PlanPath(), "--results", results_,
                                         "--station-id", "S1", "--operator", "tester"};
        args.insert(args.end(), more.begin(), more.end());
        ChildProcess::Env all = Env();
        for (const auto& [name, value] : env)
            all[name] = value;
        station_ = std::make_unique<ChildProcess>(KXR_CHECK_BINARY, args, all,
                                                  ChildProcess::Errors::Apart, input, output);
        return *station_;
    }
    ChildProcess& Station() { return *station_; }
    bool StationRunning() const { return station_ && station_->Running(); }

    // A keyboard plugged as COM `com` (kxr-sim with `args`), once it is there.
    ChildProcess& Plug(int com, std::vector<std::string> args = {}) {
        args.insert(args.begin(), {"--com", std::to_string(com)});
        auto sim = std::make_unique<ChildProcess>(E2eEnvironment::SimBinary(), args, Env());
        ChildProcess& plugged = *sim;
        sims_[com] = std::move(sim);
        plugged.WaitForOutput("keyboard on COM" + std::to_string(com) + " ",
                              std::chrono::seconds(10));
        return plugged;
    }
    // Pulls the keyboard on COM `com`: the emulator ends, its line closes, its link goes.
    void Unplug(int com) {
        if (auto it = sims_.find(com); it != sims_.end()) {
            it->second->Terminate();
            sims_.erase(it);
        }
    }

    // kxr-check with `args` (with the rig's --results unless asked not to), until it ends.
    struct Run {
        int status = -1;
        std::string out;
        std::string err;
    };
    Run Check(const std::vector<std::string>& args) const {
        ChildProcess check(KXR_CHECK_BINARY, args, Env(), ChildProcess::Errors::Apart);
        Run run;
        run.status = check.WaitForExit(std::chrono::seconds(60));
        if (run.status < 0)
            check.Terminate();
        check.Gather(std::chrono::seconds(5));
        run.out = check.Output();
        run.err = check.ErrorOutput();
        return run;
    }

private:
    E2eEnvironment env_;
    ScratchFolder data_{"kxr-station"};
    std::string results_;
    // Stop before the station: a station that ends while keyboards are there tells nothing of
    // them.
    std::unique_ptr<ChildProcess> station_;
    std::map<int, std::unique_ptr<ChildProcess>> sims_;
};

// The store taken away (the test's server stopped; the file made read-only) or brought back;
// false when the file's mode could not be changed.
inline bool SetStoreAway(const ScratchStore& store, bool away) {
    if (store.WhichEngine() == Engine::Postgres) {
        if (away)
            PgServer::Shared().Stop();
        else
            PgServer::Shared().Start();
        return true;
    }
    return MakeReadOnly(store.Target().location, away);
}
