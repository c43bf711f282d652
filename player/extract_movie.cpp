/*
 * Copies the running program's file from the payload offset to its end into a new temporary file,
 * then hides it. The path is stored before either file is opened, so the owning window can delete
 * the file even after a failed copy.
 */
#include "player/extract_movie.h"

#include "player/payload_marker.h"

CString ExtractMovieFile(CString& strMovieFile) {
    const CString program = AfxGetModuleFileName(nullptr);
    // GetTempFileNameA writes up to MAX_PATH characters and takes a folder
    // of at most MAX_PATH - 14.
    char tempDir[MAX_PATH] = "";
    DWORD n = ::GetTempPathA(sizeof tempDir, tempDir);
    char tempFile[MAX_PATH] = "";
    if (n == 0 || n > MAX_PATH - 14 || !::GetTempFileNameA(tempDir, "", 0, tempFile)) {
        strMovieFile.Empty();
        return strMovieFile;
    }
    strMovieFile = tempFile;

    CFile in;
    if (!in.Open(program, CFile::modeRead | CFile::shareDenyWrite)) return strMovieFile;
    in.Seek(g_payloadMarker.offset, CFile::begin);
    CFile out;
    if (!out.Open(tempFile, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite)) return strMovieFile;

    char buffer[4096];
    UINT count;
    // A read shorter than the buffer marks the end; a payload of exactly 4096 bytes takes a second
    // pass of 0 bytes.
    do {
        count = in.Read(buffer, sizeof buffer);
        out.Write(buffer, count);
    } while (count == sizeof buffer);
    in.Close();

    CFileStatus status = {};
    out.GetStatus(status);
    out.Close();
    status.m_attribute |= FILE_ATTRIBUTE_HIDDEN;
    CFile::SetStatus(tempFile, status);
    return strMovieFile;
}
