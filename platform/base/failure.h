#pragma once
// One error type for every failing platform call, and the three ways a routine
// deals with failures. A routine's body names the way it uses, so the reader sees
// at a glance whether a step may fail without stopping the rest.

#include <QString>
#include <functional>
#include <initializer_list>
#include <stdexcept>

namespace base {

// Error numbers callers test for. Others only travel as text to the user.
namespace errnum {
constexpr int OutOfMemory = 7;  // a list box is full
constexpr int FileNotFound = 53;
constexpr int DiskFull = 61;
constexpr int DeviceUnavailable = 68;  // a drive that cannot be read
constexpr int PermissionDenied = 70;
constexpr int PathFileAccess = 75;  // a folder, a read-only file system, a name that is no file
constexpr int PathNotFound = 76;
constexpr int InvalidPicture = 481;
constexpr int InvalidProperty = 380;
}  // namespace errnum

class PlatformError : public std::runtime_error {
public:
    PlatformError(int number, const QString& message);
    int number() const { return number_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    int number_;
};

using Step = std::function<void()>;

// Every step runs; a step that fails is skipped and the next one runs.
void everyStep(std::initializer_list<Step> steps);

// Steps run in order; the first failure ends the routine quietly.
// Returns false when a step failed.
bool untilFailure(std::initializer_list<Step> steps);

// One step whose failure is of no interest to the caller.
void ignoringFailure(const Step& step);

// The guard around every event handler: no exception leaves it. A failure that
// the routine did not handle itself is reported and the program goes on.
void runHandler(const char* handlerName, const Step& handler);

// Where unhandled failures are reported. The default writes to stderr; a program
// with windows installs one that also tells the user (desktop::reportInMessageBox),
// and tests install their own. nullptr puts the default back.
using FailureReporter = std::function<void(const QString& handlerName, const QString& message)>;
void setFailureReporter(FailureReporter reporter);
void reportOnStandardError(const QString& handlerName, const QString& message);

}  // namespace base
