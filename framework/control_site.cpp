// Control containment: a table of control classes by class identifier,
// CreateControl and the late-bound calls of InvokeHelper.
#include <cstdarg>
#include <cstring>
#include <vector>

#include "framework/framework.h"

namespace {

struct ControlClass {
    CLSID clsid;
    ControlFactory factory;
};

// The table is built on first use, so a registration made during static initialization in another
// source file finds it ready.
std::vector<ControlClass>& ControlClasses() {
    static std::vector<ControlClass> classes;
    return classes;
}

bool g_bContainerEnabled = false;

// n includes the terminator, while SysAllocStringLen adds its own: "ab" gives n = 3 and a string
// of 2 characters. The caller owns the result; InvokeHelper releases it through VariantClear.
BSTR AnsiToBstr(const char* text) {
    int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    BSTR s = ::SysAllocStringLen(nullptr, n > 0 ? n - 1 : 0);
    if (s && n > 1) ::MultiByteToWideChar(CP_ACP, 0, text, -1, s, n);
    return s;
}

}  // namespace

void AfxEnableControlContainer() { g_bContainerEnabled = true; }

// Registering an identifier again replaces its factory, so the table holds one entry per class.
void AfxRegisterControlClass(REFCLSID clsid, ControlFactory factory) {
    for (ControlClass& c : ControlClasses()) {
        if (IsEqualCLSID(c.clsid, clsid)) {
            c.factory = factory;
            return;
        }
    }
    ControlClasses().push_back({clsid, factory});
}

// Fails until AfxEnableControlContainer has run, and also when this object already has a window or
// a control. A factory that returns null leaves m_pCtrlSite null, so creation can be tried again.
BOOL CWnd::CreateControl(REFCLSID clsid, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                         CWnd* pParentWnd, UINT nID, void*, BOOL, BSTR) {
    if (!g_bContainerEnabled || m_hWnd || m_pCtrlSite) return FALSE;
    for (const ControlClass& c : ControlClasses()) {
        if (IsEqualCLSID(c.clsid, clsid)) {
            m_pCtrlSite = c.factory(this, lpszWindowName, dwStyle, rect, pParentWnd, nID);
            return m_pCtrlSite != nullptr;
        }
    }
    return FALSE;
}

void CWnd::InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo, ...) {
    // Zeroed before anything can fail, so the caller reads 0 when there is no control or the call
    // does not succeed.
    if (vtRet == VT_I4 && pvRet) *static_cast<long*>(pvRet) = 0;
    if (!m_pCtrlSite) return;

    // IDispatch takes the arguments last to first.
    size_t count = pbParamInfo ? std::strlen(reinterpret_cast<const char*>(pbParamInfo)) : 0;
    std::vector<VARIANT> args(count);
    va_list ap;
    va_start(ap, pbParamInfo);
    for (size_t i = 0; i < count; ++i) {
        // With three arguments, the first one read goes to args[2] and the last to args[0].
        VARIANT& v = args[count - 1 - i];
        ::VariantInit(&v);
        v.vt = pbParamInfo[i];
        switch (pbParamInfo[i]) {
        case VT_I4: v.lVal = va_arg(ap, long); break;
        case VT_BSTR: v.bstrVal = AnsiToBstr(va_arg(ap, const char*)); break;
        // Automation's true is -1, not the 1 of a Windows BOOL, so the value is translated.
        case VT_BOOL: v.boolVal = va_arg(ap, BOOL) ? VARIANT_TRUE : VARIANT_FALSE; break;
        default: v.vt = VT_EMPTY; break;
        }
    }
    va_end(ap);

    // IDispatch requires the new value of a property put to be passed as an argument named
    // DISPID_PROPERTYPUT.
    DISPID namedPut = DISPID_PROPERTYPUT;
    DISPPARAMS params = {args.data(), nullptr, static_cast<UINT>(count), 0};
    if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &namedPut;
        params.cNamedArgs = 1;
    }
    VARIANT result;
    ::VariantInit(&result);
    HRESULT hr = m_pCtrlSite->Invoke(dwDispID, wFlags, &params, vtRet == VT_EMPTY ? nullptr : &result);
    // Frees the strings made by AnsiToBstr; this has to come before the throw at the end, which
    // would skip it.
    for (VARIANT& v : args) ::VariantClear(&v);
    if (SUCCEEDED(hr) && vtRet == VT_I4 && pvRet && SUCCEEDED(::VariantChangeType(&result, &result, 0, VT_I4)))
        *static_cast<long*>(pvRet) = result.lVal;
    ::VariantClear(&result);
    if (FAILED(hr)) throw COleDispatchException(hr, dwDispID);
}
