/*
 * Holds the suffix table and the per-kind pattern table behind the rules in mediakind.h.
 * suffixKind compares the path's last three characters with the first entries of one ordered
 * suffix table: 12 of them for the start-up list and all 14 for search. The other three functions
 * index the pattern table by the enum's value, whose rows run in the order Image, Music, Sound,
 * Video.
 */
#include "app/mediakind.h"

namespace {

struct Suffix {
    const char* lower;
    MediaKind kind;
};

// In list order. The start-up list is the search list without its last two.
constexpr std::array<Suffix, 14> SearchSuffixes = {{
    {"jpg", MediaKind::Image},
    {"gif", MediaKind::Image},
    {"bmp", MediaKind::Image},
    {"dib", MediaKind::Image},
    {"wmf", MediaKind::Image},
    {"emf", MediaKind::Image},
    {"ico", MediaKind::Image},
    {"cur", MediaKind::Image},
    {"mid", MediaKind::Music},
    {"rmi", MediaKind::Music},
    {"wav", MediaKind::Sound},
    {"avi", MediaKind::Video},
    {"mov", MediaKind::Video},
    {"mpg", MediaKind::Video},
}};
// Twelve entries keep jpg through avi, so "clip.mpg" has no kind with SuffixList::Startup but is
// Video with SuffixList::Search.
constexpr std::size_t StartupSuffixCount = 12;

struct KindPatterns {
    const char* pane;
    const char* search;
    SupportedTypesLabel label;
};

// The video row's empty pane pattern lists every file, and its label has no tooltip.
constexpr std::array<KindPatterns, 4> Patterns = {{
    {"*.JPG;*.GIF;*.BMP;*.DIB;*.WMF;*.EMF;*.ICO;*.CUR",
     "*.jpg;*.gif;*.bmp;*.dib;*.wmf;*.emf;*.ico;*.cur",
     {"JPG GIF BMP DIB RLE WMF EMF ICO CUR", "Supported File Types"}},
    {"*.MID;*.RMI", "*.mid;*.rmi", {"MID RMI (Sequencing)", "Supported File Types"}},
    {"*.WAV", "*.wav", {"WAV (Digital PCM)", "Supported File Types"}},
    {"", "*.avi;*.mov;*.mpg", {"All Files", nullptr}},
}};

}  // namespace

std::optional<MediaKind> suffixKind(const QString& path, SuffixList list) {
    // Example: "song.WAV" gives the tail "WAV", which matches only on the upper-case pass, as
    // Sound. A path such as "xwav" also gives "wav", because no dot is looked for.
    const QString tail = path.right(3);
    const std::size_t count = list == SuffixList::Startup ? StartupSuffixCount : SearchSuffixes.size();
    std::optional<MediaKind> found;
    // Every test is made, lower-case forms before upper-case ones; no two suffixes
    // are equal, so at most one matches.
    for (bool upper : {false, true}) {
        for (std::size_t i = 0; i < count; ++i) {
            const QString suffix = QString::fromLatin1(SearchSuffixes[i].lower);
            if (tail == (upper ? suffix.toUpper() : suffix)) found = SearchSuffixes[i].kind;
        }
    }
    return found;
}

QString panePattern(MediaKind kind) {
    return QString::fromLatin1(Patterns[int(kind)].pane);
}

QString searchPattern(MediaKind kind) {
    return QString::fromLatin1(Patterns[int(kind)].search);
}

SupportedTypesLabel supportedTypesLabel(MediaKind kind) {
    return Patterns[int(kind)].label;
}
