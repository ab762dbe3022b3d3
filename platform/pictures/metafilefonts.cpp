/*
 * Provides the font side of metafile playback. It maps the face a record names onto an installed
 * family and builds the matching QFont, recodes the character codes of Symbol and Wingdings text
 * into the Unicode characters they stand for, and decodes ANSI text bytes by the font's character
 * set. decodeAnsi turns SYMBOL_CHARSET bytes into code points of the same value, which is the
 * range the two recoders look up, so text for a symbol font is first decoded and then passed to
 * recodedForFace. All tables are read-only and no state is kept between calls.
 */
#include "platform/pictures/metafilefonts.h"

#include <QStringDecoder>
#include <array>

namespace pictures::metafile {

namespace {

// One substitution: a trimmed, lower-case Windows face and the family used in its place.
struct Substitute {
    const char* face;
    const char* debian;
};

// Lower-case Windows faces onto the faces of fonts-liberation2, fonts-crosextra-carlito,
// fonts-crosextra-caladea, fonts-dejavu and fonts-opensymbol.
constexpr std::array<Substitute, 24> Substitutes{{
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"arial unicode ms", "Liberation Sans"},
    {"microsoft sans serif", "Liberation Sans"},
    {"ms sans serif", "Liberation Sans"},
    {"segoe ui", "Liberation Sans"},
    {"arial narrow", "Liberation Sans Narrow"},
    {"tahoma", "DejaVu Sans"},
    {"verdana", "DejaVu Sans"},
    {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"ms serif", "Liberation Serif"},
    {"georgia", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"lucida console", "Liberation Mono"},
    {"consolas", "Liberation Mono"},
    {"calibri", "Carlito"},
    {"cambria", "Caladea"},
    {"symbol", "OpenSymbol"},
    {"wingdings", "OpenSymbol"},
    {"wingdings 2", "OpenSymbol"},
    {"webdings", "OpenSymbol"},
    {"system", "Liberation Sans"},
}};

// Symbol's characters 0x20..0xFF as Unicode (0 where Symbol has none).
constexpr char16_t SymbolCodes[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C,
    0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039,
    0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6,
    0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3,
    0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F, 0xF8E5,
    0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC,
    0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6,
    0x007B, 0x007C, 0x007D, 0x223C, 0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0,      0x20AC, 0x03D2,
    0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192,
    0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A,
    0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F,
    0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE,
    0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    0,      0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB,
    0x23AC, 0x23AD, 0,
};

// The Wingdings characters real pictures use most (bullets, boxes, ticks, arrows,
// pointing hands); the rest draw as a bullet rather than as a Latin letter.
struct WingdingsCode {
    // A Wingdings code, already reduced from the U+F0xx range, and the code point it becomes; to
    // is 32-bit because some targets lie beyond U+FFFF.
    char16_t from;
    char32_t to;
};
constexpr std::array<WingdingsCode, 40> WingdingsCodes{{
    {0x21, 0x270F},  {0x22, 0x2702},  {0x23, 0x2701},  {0x28, 0x260E}, {0x2A, 0x2709}, {0x3F, 0x270D},
    {0x41, 0x270C},  {0x43, 0x1F44D}, {0x44, 0x1F44E}, {0x45, 0x261C}, {0x46, 0x261E}, {0x4A, 0x263A},
    {0x4B, 0x1F610}, {0x4C, 0x2639},  {0x4E, 0x2620},  {0x52, 0x263C}, {0x54, 0x2744}, {0x58, 0x2720},
    {0x6C, 0x25CF},  {0x6D, 0x274D},  {0x6E, 0x25A0},  {0x6F, 0x25A1}, {0x70, 0x25FB}, {0x71, 0x2751},
    {0x72, 0x2752},  {0x73, 0x2B27},  {0x74, 0x29EB},  {0x75, 0x25C6}, {0x76, 0x2756}, {0x77, 0x2B25},
    {0x9F, 0x2022},  {0xA7, 0x25AA},  {0xA8, 0x25FB},  {0xD8, 0x27A2}, {0xE0, 0x2794}, {0xE8, 0x2794},
    {0xEF, 0x21E6},  {0xF0, 0x21E8},  {0xFB, 0x2717},  {0xFC, 0x2713},
}};

// Replaces each character with its SymbolCodes entry; characters outside 0x20..0xFF after
// reduction, and codes whose entry is 0, are copied unchanged.
QString recodeSymbol(const QString& text) {
    QString out;
    for (QChar c : text) {
        // Text written with a symbol font often carries its codes in U+F000..U+F0FF; these are
        // reduced to their low byte so both forms look up the same entry, e.g. U+F061 and U+0061
        // both become 0x61.
        const int code = c.unicode() >= 0xF000 && c.unicode() <= 0xF0FF ? c.unicode() - 0xF000 : c.unicode();
        // Index 0 of the table is code 0x20, so 0x61 reads entry 0x41.
        const char16_t mapped = code >= 0x20 && code <= 0xFF ? SymbolCodes[code - 0x20] : 0;
        out += mapped ? QChar(mapped) : c;
    }
    return out;
}

// Unlike recodeSymbol, every character is replaced: codes absent from WingdingsCodes become
// U+2022, so no Latin letter shows through.
QString recodeWingdings(const QString& text) {
    QString out;
    for (QChar c : text) {
        const int code = c.unicode() >= 0xF000 && c.unicode() <= 0xF0FF ? c.unicode() - 0xF000 : c.unicode();
        char32_t mapped = 0x2022;
        // A linear scan of all 40 entries; the codes are distinct, so at most one matches.
        for (const WingdingsCode& entry : WingdingsCodes)
            if (entry.from == code) mapped = entry.to;
        // Space is kept as a space rather than turned into a bullet.
        if (code == 0x20) mapped = 0x20;
        // fromUcs4 produces a surrogate pair for targets above U+FFFF.
        out += QString::fromUcs4(&mapped, 1);
    }
    return out;
}

}  // namespace

// The face is compared trimmed and lower-cased against Substitutes; an unlisted face is passed on
// as written.
QFont fontFor(const LogicalFont& logical) {
    const QString face = logical.face.trimmed().toLower();
    QString family = logical.face.trimmed();
    for (const Substitute& entry : Substitutes)
        if (face == QLatin1String(entry.face)) family = QString::fromLatin1(entry.debian);
    QFont font;
    // If the chosen family is not installed, Qt tries Liberation Sans and then DejaVu Sans.
    font.setFamilies({family, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    // Fixed at 100 pixels, so callers scale the drawing to the height they need.
    font.setPixelSize(100);
    // Weight 0 means the default 400; other values are clamped into Qt's 1..1000 range.
    font.setWeight(QFont::Weight(qBound(1, logical.weight == 0 ? 400 : logical.weight, 1000)));
    font.setItalic(logical.italic);
    font.setUnderline(logical.underline);
    font.setStrikeOut(logical.strikeOut);
    // With kerning and hinting off, glyph advances depend neither on neighbouring characters nor
    // on the pixel grid, so text widths scale evenly from the 100-pixel size.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Symbol is matched exactly; every face beginning with "wingdings", and Webdings, shares the
// Wingdings table.
QString recodedForFace(const QString& text, const QString& face) {
    const QString name = face.trimmed().toLower();
    if (name == QLatin1String("symbol")) return recodeSymbol(text);
    if (name.startsWith(QLatin1String("wingdings")) || name == QLatin1String("webdings"))
        return recodeWingdings(text);
    return text;
}

// Charsets not listed, including 0, are decoded as Windows-1252.
QString decodeAnsi(const QByteArray& bytes, int charset) {
    const char* codec = "windows-1252";
    switch (charset) {
        case 128:
            codec = "Shift_JIS";
            break;
        case 129:
            codec = "windows-949";
            break;
        case 134:
            codec = "GBK";
            break;
        case 136:
            codec = "Big5";
            break;
        case 161:
            codec = "windows-1253";
            break;
        case 162:
            codec = "windows-1254";
            break;
        case 177:
            codec = "windows-1255";
            break;
        case 178:
            codec = "windows-1256";
            break;
        case 186:
            codec = "windows-1257";
            break;
        case 204:
            codec = "windows-1251";
            break;
        case 222:
            codec = "windows-874";
            break;
        case 238:
            codec = "windows-1250";
            break;
        case 2:  // SYMBOL_CHARSET: the bytes are the font's own codes
            // Latin-1 keeps each byte as the code point of the same value, 0x00..0xFF, which is
            // the range recodeSymbol and recodeWingdings read.
            return QString::fromLatin1(bytes);
        default:
            break;
    }
    QStringDecoder decoder(codec);
    // If this Qt build has no decoder for the codec, the bytes are read as Latin-1 instead of
    // failing.
    if (!decoder.isValid()) return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

}  // namespace pictures::metafile
