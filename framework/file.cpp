// CFile: binary files through the Win32 file functions.
#include "framework/framework.h"

namespace {

// The record keeps whole seconds.
FILETIME WholeSeconds(FILETIME t) {
    ULONGLONG v = (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    // FILETIME counts units of 100 nanoseconds, 10,000,000 to the second. Dropping the remainder
    // rounds down: 25,000,000 (2.5 s) becomes 20,000,000 (2 s).
    v -= v % 10000000ULL;
    return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

void FillStatus(CFileStatus& st, const FILETIME& c, const FILETIME& a, const FILETIME& m, DWORD sizeHigh,
                DWORD sizeLow, DWORD attributes) {
    st.m_ctime = WholeSeconds(c);
    st.m_atime = WholeSeconds(a);
    st.m_mtime = WholeSeconds(m);
    st.m_size = static_cast<LONGLONG>((static_cast<ULONGLONG>(sizeHigh) << 32) | sizeLow);
    st.m_attribute = static_cast<BYTE>(attributes);
}

// A zero time tells SetStatus to leave that time of the file as it is.
bool IsZero(const FILETIME& t) { return t.dwLowDateTime == 0 && t.dwHighDateTime == 0; }

}  // namespace

CFile::~CFile() {
    if (m_hFile != INVALID_HANDLE_VALUE) ::CloseHandle(m_hFile);
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags) {
    // One object holds one handle; Close must come before it can open another file.
    if (m_hFile != INVALID_HANDLE_VALUE) return FALSE;
    // The access mode is a two-bit number, not a set of flags. modeRead is 0 and has no bit to
    // test, so reading is the default.
    DWORD access = GENERIC_READ;
    if ((nOpenFlags & 3) == modeWrite) access = GENERIC_WRITE;
    if ((nOpenFlags & 3) == modeReadWrite) access = GENERIC_READ | GENERIC_WRITE;
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // The share mode is also a number: shareDenyRead (0x30) is a value of its own, not 0x10 and
    // 0x20 combined. For example, modeWrite | shareDenyWrite is 0x21, which gives GENERIC_WRITE
    // and FILE_SHARE_READ.
    switch (nOpenFlags & 0x70) {
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    }
    DWORD disposition = (nOpenFlags & modeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
    m_hFile = ::CreateFileA(lpszFileName, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE) return FALSE;
    m_strFileName = lpszFileName;
    return TRUE;
}

UINT CFile::Read(void* buf, UINT count) {
    DWORD done = 0;
    // Reaching the end of the file is no error: the count returned is then smaller than asked, or
    // 0.
    if (!::ReadFile(m_hFile, buf, count, &done, nullptr)) throw CFileException(::GetLastError(), m_strFileName);
    return done;
}

void CFile::Write(const void* buf, UINT count) {
    DWORD done = 0;
    if (!::WriteFile(m_hFile, buf, count, &done, nullptr)) throw CFileException(::GetLastError(), m_strFileName);
    // WriteFile can succeed with fewer bytes than asked; that is reported as a full disk, so a
    // normal return means everything was written.
    if (done != count) throw CFileException(ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG off, UINT from) {
    LARGE_INTEGER distance, position;
    distance.QuadPart = off;
    // SeekPosition has the same values as the Win32 move methods and passes straight through. The
    // result counts from the start of the file: Seek(-4, end) on 100 bytes returns 96.
    if (!::SetFilePointerEx(m_hFile, distance, &position, from)) throw CFileException(::GetLastError(), m_strFileName);
    return static_cast<ULONGLONG>(position.QuadPart);
}

void CFile::Close() {
    if (m_hFile != INVALID_HANDLE_VALUE) ::CloseHandle(m_hFile);
    // Marks the object closed, so a second Close and the destructor do nothing and Open works
    // again.
    m_hFile = INVALID_HANDLE_VALUE;
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(m_hFile, &info)) return FALSE;
    FillStatus(rStatus, info.ftCreationTime, info.ftLastAccessTime, info.ftLastWriteTime, info.nFileSizeHigh,
               info.nFileSizeLow, info.dwFileAttributes);
    return TRUE;
}

BOOL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!::GetFileAttributesExA(lpszFileName, GetFileExInfoStandard, &info)) return FALSE;
    FillStatus(rStatus, info.ftCreationTime, info.ftLastAccessTime, info.ftLastWriteTime, info.nFileSizeHigh,
               info.nFileSizeLow, info.dwFileAttributes);
    return TRUE;
}

void CFile::SetStatus(LPCSTR lpszFileName, const CFileStatus& status) {
    // Asking only for the right to change attributes lets the times be set on a read-only file
    // too.
    HANDLE h = ::CreateFileA(lpszFileName, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw CFileException(::GetLastError(), lpszFileName);
    BOOL ok = ::SetFileTime(h, IsZero(status.m_ctime) ? nullptr : &status.m_ctime,
                            IsZero(status.m_atime) ? nullptr : &status.m_atime,
                            IsZero(status.m_mtime) ? nullptr : &status.m_mtime);
    // Saved before CloseHandle, which may overwrite the thread's last error.
    DWORD error = ::GetLastError();
    ::CloseHandle(h);
    if (!ok) throw CFileException(error, lpszFileName);
    // The attributes go last, so a failure here throws with the times already changed.
    if (!::SetFileAttributesA(lpszFileName, status.m_attribute)) throw CFileException(::GetLastError(), lpszFileName);
}
