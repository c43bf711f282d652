// Resource and control identifiers of the settings dialog (template 130).
// Plain #defines so the resource compiler reads the same file.
#pragma once

#define IDD_CONFIG 130

#define IDC_OK 1002
#define IDC_CANCEL 1003
#define IDC_RED 1007
#define IDC_GREEN 1008
#define IDC_BLUE 1009
#define IDC_MENU 1011
#define IDC_LOOP 1012
#define IDC_RESOLUTION_LIST 1015
#define IDC_RESOLUTION 1017
#define IDC_ALPHA 1018
#define IDC_ALPHA_SLIDER 1019
#define IDC_ALPHA_VALUE 1020
#define IDC_CUSTOM_PLAY 1021
#define IDC_COUNT 1022
#define IDC_REPLAY 1023
#define IDC_NEXT_FRAME 1024
#define IDC_CURSOR 1025
#define IDC_BGCOLOR 1026
#define IDC_TRANSPARENT_LABEL 1029
#define IDC_OPAQUE_LABEL 1030
#define IDC_RED_LABEL 1031
#define IDC_GREEN_LABEL 1032
#define IDC_BLUE_LABEL 1033
#define IDC_CUSTOM_PLAY_GROUP 1034
#define IDC_SECONDS_LABEL 1035
#define IDC_TAB 1036
#define IDC_CLOSE_LEFT 1037
#define IDC_CLOSE_RIGHT 1038
#define IDC_CLOSE_MOVE 1039
#define IDC_QUALITY 1042
#define IDC_QUALITY_LIST 1044
#define IDC_ALPHA_GROUP 1045
#define IDC_BGCOLOR_GROUP 1046
