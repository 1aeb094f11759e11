#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// A repeating timer that runs OnTimer every Interval milliseconds while Enabled. It is
// created disabled; its event comes from the message loop like any other.
class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr);

    int Interval() const { return interval_; }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    std::function<void(QObject* sender)> OnTimer;

private:
    void Restart();

    QTimer timer_;
    int interval_ = 1000;
    bool enabled_ = false;
};
