#pragma once
// CFont: a logical font; the platform realises it as a Qt font.
#include <memory>

#include "platform/core/Object.h"

class QFont;

enum : LONG { FW_NORMAL = 400, FW_BOLD = 700 };

struct LOGFONT {
    LONG lfHeight; // negative: character height in pixels; positive: cell height
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[32];
};

class CFont : public CObject {
public:
    CFont();
    ~CFont() override;
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
    // Height in tenths of a point, as the class library takes it.
    BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName);
    int GetLogFont(LOGFONT* pLogFont) const;
    BOOL DeleteObject();
    BOOL IsCreated() const { return m_font != nullptr; }

    // Platform plumbing.
    QFont* GetQFont() const { return m_font.get(); }
    void SetQFont(const QFont& font);

private:
    std::unique_ptr<QFont> m_font;
};

// The font dialogs and controls use when none is set. Its size follows the desktop's font
// size; at the usual 9 points it is the size Windows gives the face at 96 dpi.
QFont DialogFontFor(LPCTSTR faceName, int pointSize);
