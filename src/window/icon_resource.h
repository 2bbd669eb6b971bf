/* Resource number of the program icon; shared by the resource script and the window. */
#pragma once
#define LORVANTA_ICON_RESOURCE 1
