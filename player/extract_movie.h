// The movie payload: the program file from the payload offset to its end.
#pragma once
#include "framework/framework.h"

// Copies the movie payload into a new hidden file in the user's temporary
// folder (system naming, empty prefix) and returns its path, storing it in
// strMovieFile first; both player windows' ExtractMovie call this with their
// m_strMovieFile. The caller owns the file and deletes it on WM_CLOSE.
//
// When no temporary file can be made (GetTempFileNameA fails or the folder
// path is too long), it returns "" and strMovieFile is "": the window then
// starts without a movie, so callers skip SetMovie for an empty path.
// When the program file or the temporary file cannot be opened, the path of
// the empty, not hidden file is returned: the window plays no movie, as with
// a program file that has none. So it is with a program path of MAX_PATH
// characters or more, which the ANSI file functions do not take. A read or write error leaves
// through CFileException with the partial file on disk (strMovieFile names
// it).
CString ExtractMovieFile(CString& strMovieFile);
