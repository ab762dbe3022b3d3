#pragma once
// Small helpers shared by the tests: temporary folder trees and generated media.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace testsupport {

// Writes a file (creating its folders) and returns its full path.
QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes = "x");

// Creates a folder (and its parents) and returns its full path.
QString makeFolder(const QString& parent, const QString& name);

// Encodes an image in the given Qt format ("JPG", "BMP", "GIF", "ICO", ...).
QByteArray encodeImage(const QImage& image, const char* format, int quality = -1);

// A small picture with a recognisable pattern.
QImage patternImage(int width, int height, QRgb colour = 0xff3060c0);

// The error number a platform call fails with, or 0 when it succeeds.
int errorNumberOf(const std::function<void()>& call);

// For a test that starts copies of itself as an ordinary user and mounts disks of its
// own: remembers its own path, then (as root) enters a private mount namespace, so no
// test disk outlives the test. Call first thing in main.
void enterOwnMountNamespace(const char* argv0);
// The path remembered, for starting those copies.
const QString& ownProgramPath();

}  // namespace testsupport
