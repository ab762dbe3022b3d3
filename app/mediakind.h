#pragma once
// The four media kinds and the rules that give a file a kind.
//
// Three places decide a file's kind and they do not agree everywhere: the suffix
// rule (a full path handed to Fennora), the panes' list patterns and the search
// patterns. Callers rely on those differences, so each is kept exactly.

#include <QString>
#include <array>
#include <optional>

enum class MediaKind : qint16 { Image = 0, Music = 1, Sound = 2, Video = 3 };

// Front tab of SSTab1.
namespace TabIndex {
constexpr int Image = 0;
constexpr int Music = 1;
constexpr int Sound = 2;
constexpr int Video = 3;
constexpr int Search = 4;
constexpr int About = 5;
constexpr int Count = 6;
}  // namespace TabIndex

constexpr int tabOf(MediaKind kind) {
    return int(kind);
}

// Design-time captions of the six tabs; the toolbar tooltips are built from them.
inline constexpr std::array<const char*, TabIndex::Count> TabCaptions = {"Image",       "Music",  "Sound",
                                                                         "MCI / Video", "Trovio", "About"};

// The lists the suffix rule runs with: the start-up list (command line, first
// activation) and the search list, which adds mov and mpg as video.
enum class SuffixList { Startup, Search };

// The suffix rule: the last three characters of the path (the whole path when
// shorter), compared with each suffix of the list, case significant, lower-case
// forms first, then upper-case forms. No dot is needed.
std::optional<MediaKind> suffixKind(const QString& path, SuffixList list);

// Per-kind file patterns: what a pane lists and what a search finds.
QString panePattern(MediaKind kind);  // "" for video: every file
QString searchPattern(MediaKind kind);

// Supported-types label of each media tab.
struct SupportedTypesLabel {
    const char* caption;
    const char* tooltip;  // nullptr: none
};
SupportedTypesLabel supportedTypesLabel(MediaKind kind);
