// The player control wrapper: creates the control registered under the
// player's class identifier and drives it late-bound, one InvokeHelper call
// per operation.
#pragma once
#include "framework/framework.h"

class CShockwaveflash1 : public CWnd {
    DECLARE_DYNCREATE(CShockwaveflash1)
public:
    static const CLSID clsid;  // {D27CDB6E-AE6D-11CF-96B8-444553540000}

    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, void* pContext = nullptr) override;

    void SetMovie(LPCSTR lpszMovie);
    void SetLoop(BOOL bLoop);
    void SetFrameNum(long nFrame);
    void Play();
    long CurrentFrame();
    void SetBGColor(LPCSTR lpszColor);
    void SetQuality2(LPCSTR lpszQuality);
};

// The background colour step both player windows start with: the colour
// text is built from the stored red, green and blue, and sent only when
// "Change BGColor" is on.
void ApplyBackgroundColor(CShockwaveflash1& player);
