/*
 * Catches the exceptions thrown by steps in three ways: everyStep drops each step's failure and
 * goes on, untilFailure stops at the first failure and returns false, and runHandler hands the
 * failure to the installed reporter. The reporter lives in a function-local static that
 * setFailureReporter replaces.
 */
#include "platform/base/failure.h"

#include <cstdio>

namespace base {

PlatformError::PlatformError(int number, const QString& message)
    : std::runtime_error(message.toStdString()), number_(number) {}

void everyStep(std::initializer_list<Step> steps) {
    for (const Step& step : steps) ignoringFailure(step);
}

bool untilFailure(std::initializer_list<Step> steps) {
    try {
        // Only std::exception and its subclasses are caught, here and in ignoringFailure; anything
        // else thrown reaches the caller.
        for (const Step& step : steps) step();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void ignoringFailure(const Step& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

namespace {

FailureReporter& reporter() {
    static FailureReporter current = reportOnStandardError;
    return current;
}

}  // namespace

void reportOnStandardError(const QString& handlerName, const QString& message) {
    std::fprintf(stderr, "fennora: %s: %s\n", qPrintable(handlerName), qPrintable(message));
}

void setFailureReporter(FailureReporter newReporter) {
    // An empty function puts back the stderr default, so reporter() always holds something
    // callable.
    reporter() = newReporter ? std::move(newReporter) : FailureReporter(reportOnStandardError);
}

void runHandler(const char* handlerName, const Step& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        reporter()(QString::fromLatin1(handlerName), QString::fromUtf8(e.what()));
    } catch (...) {
        // Throws not derived from std::exception carry no text, so a fixed one is reported.
        reporter()(QString::fromLatin1(handlerName), QStringLiteral("Unexpected error"));
    }
}

}  // namespace base
