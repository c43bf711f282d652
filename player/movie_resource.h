// Resource identifiers of the player windows (res/movie.rc).
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_MOVIE_DIALOG 102
#define IDR_MAINFRAME 133
#define IDM_ABOUTBOX 0x0010
