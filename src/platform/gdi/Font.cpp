#include "platform/gdi/Font.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <cstring>

CFont::CFont() = default;
CFont::~CFont() = default;

BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
    if (lf == nullptr)
        return FALSE;
    QFont f = QApplication::font();
    if (lf->lfFaceName[0] != '\0')
        f.setFamily(QString::fromUtf8(
            lf->lfFaceName, static_cast<int>(strnlen(lf->lfFaceName, sizeof lf->lfFaceName))));
    if (lf->lfHeight != 0)
        f.setPixelSize(lf->lfHeight < 0 ? -lf->lfHeight : std::max(1, lf->lfHeight * 4 / 5));
    if (lf->lfWeight != 0)
        f.setWeight(lf->lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    f.setItalic(lf->lfItalic != 0);
    f.setUnderline(lf->lfUnderline != 0);
    f.setStrikeOut(lf->lfStrikeOut != 0);
    m_font = std::make_unique<QFont>(f);
    return TRUE;
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName) {
    m_font = std::make_unique<QFont>(DialogFontFor(lpszFaceName, std::max(1, nPointSize / 10)));
    return TRUE;
}

int CFont::GetLogFont(LOGFONT* lf) const {
    if (m_font == nullptr || lf == nullptr)
        return 0;
    std::memset(lf, 0, sizeof *lf);
    const QFontInfo info(*m_font);
    lf->lfHeight = -info.pixelSize();
    lf->lfWeight = m_font->bold() ? FW_BOLD : FW_NORMAL;
    lf->lfItalic = m_font->italic();
    lf->lfUnderline = m_font->underline();
    lf->lfStrikeOut = m_font->strikeOut();
    const QByteArray face = m_font->family().toUtf8();
    std::strncpy(lf->lfFaceName, face.constData(), sizeof lf->lfFaceName - 1);
    return static_cast<int>(sizeof *lf);
}

BOOL CFont::DeleteObject() {
    const bool had = m_font != nullptr;
    m_font.reset();
    return had;
}

void CFont::SetQFont(const QFont& font) {
    m_font = std::make_unique<QFont>(font);
}

namespace {

// The desktop font size, in tenths of a point, at which dialog fonts have their Windows sizes:
// the usual size of the desktop font on Linux.
constexpr int kReferenceTenths = 90;

int DesktopFontTenths() {
    const double points = QApplication::font().pointSizeF();
    return points > 0 ? static_cast<int>(points * 10 + 0.5) : kReferenceTenths;
}

} // namespace

QFont DialogFontFor(LPCTSTR faceName, int pointSize) {
    // Windows' "System" and "MS Shell Dlg" have no Linux namesake: use the desktop's sans
    // serif face, which carries the CJK glyphs through fontconfig fallback.
    QFont f = QApplication::font();
    const QString face = QString::fromUtf8(faceName ? faceName : "");
    if (!face.isEmpty() && face != "System" && !face.startsWith("MS Shell Dlg"))
        f.setFamily(face);
    // Windows measures dialog fonts at 96 dpi: pixels = points * 96 / 72, for a desktop whose
    // own font has the reference size. A larger or smaller desktop font scales them alike, so
    // dialogs, whose units come from their font, grow and shrink with it.
    const int desktop = DesktopFontTenths();
    f.setPixelSize(
        std::max(1, (pointSize * 96 * desktop + 36 * kReferenceTenths) / (72 * kReferenceTenths)));
    return f;
}
