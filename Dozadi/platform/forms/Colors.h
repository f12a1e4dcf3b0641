// Colours as the suite keeps them: 0x00BBGGRR numbers, and system colours
// written as 0x80000000 plus the index of the system colour. Free of Qt.
#pragma once

#include <cstdint>

namespace dz::forms {

// RGB(r, g, b) = r + 256 g + 65536 b.
constexpr std::int32_t RGB(int r, int g, int b) {
    return static_cast<std::int32_t>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// The sixteen classic colours by number 0..15.
std::int32_t QBColor(int colour);

inline constexpr std::int32_t vbBlack = 0x000000;
inline constexpr std::int32_t vbRed = 0x0000FF;
inline constexpr std::int32_t vbGreen = 0x00FF00;
inline constexpr std::int32_t vbYellow = 0x00FFFF;
inline constexpr std::int32_t vbBlue = 0xFF0000;
inline constexpr std::int32_t vbMagenta = 0xFF00FF;
inline constexpr std::int32_t vbCyan = 0xFFFF00;
inline constexpr std::int32_t vbWhite = 0xFFFFFF;

// System colours.
inline constexpr std::int32_t vbScrollBars = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::int32_t vbDesktop = static_cast<std::int32_t>(0x80000001u);
inline constexpr std::int32_t vbActiveTitleBar = static_cast<std::int32_t>(0x80000002u);
inline constexpr std::int32_t vbInactiveTitleBar = static_cast<std::int32_t>(0x80000003u);
inline constexpr std::int32_t vbMenuBar = static_cast<std::int32_t>(0x80000004u);
inline constexpr std::int32_t vbWindowBackground = static_cast<std::int32_t>(0x80000005u);
inline constexpr std::int32_t vbWindowFrame = static_cast<std::int32_t>(0x80000006u);
inline constexpr std::int32_t vbMenuText = static_cast<std::int32_t>(0x80000007u);
inline constexpr std::int32_t vbWindowText = static_cast<std::int32_t>(0x80000008u);
inline constexpr std::int32_t vbTitleBarText = static_cast<std::int32_t>(0x80000009u);
inline constexpr std::int32_t vbActiveBorder = static_cast<std::int32_t>(0x8000000Au);
inline constexpr std::int32_t vbInactiveBorder = static_cast<std::int32_t>(0x8000000Bu);
inline constexpr std::int32_t vbApplicationWorkspace = static_cast<std::int32_t>(0x8000000Cu);
inline constexpr std::int32_t vbHighlight = static_cast<std::int32_t>(0x8000000Du);
inline constexpr std::int32_t vbHighlightText = static_cast<std::int32_t>(0x8000000Eu);
inline constexpr std::int32_t vbButtonFace = static_cast<std::int32_t>(0x8000000Fu);
inline constexpr std::int32_t vbButtonShadow = static_cast<std::int32_t>(0x80000010u);
inline constexpr std::int32_t vbGrayText = static_cast<std::int32_t>(0x80000011u);
inline constexpr std::int32_t vbButtonText = static_cast<std::int32_t>(0x80000012u);
inline constexpr std::int32_t vbInactiveCaptionText = static_cast<std::int32_t>(0x80000013u);
inline constexpr std::int32_t vb3DHighlight = static_cast<std::int32_t>(0x80000014u);
inline constexpr std::int32_t vb3DDKShadow = static_cast<std::int32_t>(0x80000015u);
inline constexpr std::int32_t vb3DLight = static_cast<std::int32_t>(0x80000016u);
inline constexpr std::int32_t vbInfoText = static_cast<std::int32_t>(0x80000017u);
inline constexpr std::int32_t vbInfoBackground = static_cast<std::int32_t>(0x80000018u);

inline constexpr bool isSystemColor(std::int32_t c) { return (static_cast<std::uint32_t>(c) & 0xFF000000u) == 0x80000000u; }

// The plain 0x00BBGGRR value of a colour: system colours resolved with the
// running desktop's palette (or the classic Windows values when no window
// system runs). A value that is neither is reduced to its low 24 bits.
std::int32_t resolveColor(std::int32_t colour);

} // namespace dz::forms
