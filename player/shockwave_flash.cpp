/*
 * Drives the Flash ActiveX control by dispatch identifier. Each setter hands its one argument to
 * InvokeHelper along with a parameter list naming its type, and CurrentFrame takes its answer back
 * through a VT_I4 slot. Create has to succeed before the other calls, because InvokeHelper works
 * on the dispatch interface of a live control. ApplyBackgroundColor joins this wrapper to the
 * stored settings.
 */
#include "player/shockwave_flash.h"

#include "player/policy.h"
#include "settings/profile.h"

IMPLEMENT_DYNCREATE(CShockwaveflash1, CWnd)

// {D27CDB6E-AE6D-11CF-96B8-444553540000}
const CLSID CShockwaveflash1::clsid = {
    0xd27cdb6e, 0xae6d, 0x11cf, {0x96, 0xb8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

BOOL CShockwaveflash1::Create(LPCSTR, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                              CWnd* pParentWnd, UINT nID, void*) {
    // The class name and context are dropped, since the class identifier alone picks the control.
    // No persisted state and no licence key are passed.
    return CreateControl(clsid, lpszWindowName, dwStyle, rect, pParentWnd, nID, nullptr, FALSE, nullptr);
}

void CShockwaveflash1::SetMovie(LPCSTR lpszMovie) {
    static const BYTE params[] = VTS_BSTR;
    InvokeHelper(0x66, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, params, lpszMovie);
}

void CShockwaveflash1::SetLoop(BOOL bLoop) {
    static const BYTE params[] = VTS_BOOL;
    InvokeHelper(0x6a, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, params, bLoop);
}

void CShockwaveflash1::SetFrameNum(long nFrame) {
    static const BYTE params[] = VTS_I4;
    InvokeHelper(0x6b, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, params, nFrame);
}

void CShockwaveflash1::Play() {
    InvokeHelper(0x70, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}

long CShockwaveflash1::CurrentFrame() {
    long result = 0;
    InvokeHelper(0x80, DISPATCH_METHOD, VT_I4, &result, nullptr);
    return result;
}

void CShockwaveflash1::SetBGColor(LPCSTR lpszColor) {
    static const BYTE params[] = VTS_BSTR;
    InvokeHelper(0x8c, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, params, lpszColor);
}

void CShockwaveflash1::SetQuality2(LPCSTR lpszQuality) {
    static const BYTE params[] = VTS_BSTR;
    InvokeHelper(0x8d, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, params, lpszQuality);
}

void ApplyBackgroundColor(CShockwaveflash1& player) {
    using namespace settings;
    const int red = Read(kRed, kDefaultColor);
    const int green = Read(kGreen, kDefaultColor);
    const int blue = Read(kBlue, kDefaultColor);
    // With nothing stored each channel is 255 and the text is "#ffffff". A channel of 256 would
    // add three digits, "100", as nothing is clamped.
    const std::string color = player::FormatColorString(red, green, blue);
    if (ReadSwitch(kChangeBgColor, kDefaultOff)) player.SetBGColor(color.c_str());
}
