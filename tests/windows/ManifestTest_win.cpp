// The programs as handed out carry their manifest: read back from each one's resources, as the
// system's loader reads it, it declares what each program asks of Windows.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// The folder of this test program, where the build puts the programs too.
std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// The program's manifest for the process it starts (resource 1 of type RT_MANIFEST), or "" with
// a reason in `problem`.
std::string ManifestOf(const std::wstring& program, std::string& problem) {
    HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
        problem = "cannot load, error " + std::to_string(GetLastError());
        return {};
    }
    std::string text;
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        const DWORD size = SizeofResource(module, found);
        if (HGLOBAL loaded = LoadResource(module, found))
            text.assign(static_cast<const char*>(LockResource(loaded)), size);
    } else {
        problem = "no manifest resource";
    }
    FreeLibrary(module);
    return text;
}

struct ManifestCase {
    const wchar_t* program;
    std::vector<std::string> declares;
    std::vector<std::string> leavesOut;
};

const std::string kWindows10 = R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)";
const std::string kWindows7 = R"(<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>)";
const std::string kAsInvoker = R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)";
const std::string kCommonControls6 =
    R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")";
const std::string kSystemAware = ">system</dpiAwareness>";
const std::string kSystemAwareBefore10 = ">true</dpiAware>";

TEST(ProgramManifest, DeclaresWhatEachProgramAsksOfWindows) {
    const ManifestCase cases[] = {
        {L"kxr-vcom-test.exe",
         {kCommonControls6, kSystemAware, kSystemAwareBefore10, kAsInvoker, kWindows10, kWindows7},
         {}},
        // No windows: no controls and no scaling to ask for.
        {L"kxr-check.exe", {kAsInvoker, kWindows10, kWindows7}, {"Common-Controls", "dpiAware"}},
    };
    for (const ManifestCase& c : cases) {
        const std::wstring path = ProgramFolder() + c.program;
        const std::string name(path.begin() + path.find_last_of(L"\\/") + 1, path.end());
        std::string problem;
        const std::string manifest = ManifestOf(path, problem);
        ASSERT_FALSE(manifest.empty()) << name << ": " << problem;
        EXPECT_EQ(manifest.rfind("<?xml", 0), 0u) << name << " manifest: " << manifest;
        for (const std::string& part : c.declares)
            EXPECT_NE(manifest.find(part), std::string::npos) << name << " lacks " << part;
        for (const std::string& part : c.leavesOut)
            EXPECT_EQ(manifest.find(part), std::string::npos) << name << " has " << part;
    }
}

} // namespace
