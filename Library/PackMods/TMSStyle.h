#pragma once
// The visual styles of the styled control pack; kept apart so that the theme
// settings can name them without pulling in any control.

// Visual styles (ordinals as the styled pack numbers them).
enum TTMSStyle : unsigned char {
  tsOffice2003Blue = 0, tsOffice2003Silver = 1, tsOffice2003Olive = 2, tsOffice2003Classic = 3,
  tsOffice2007Luna = 4, tsOffice2007Obsidian = 5, tsWindowsXP = 6, tsWhidbey = 7, tsCustom = 8,
  tsOffice2007Silver = 9, tsWindowsVista = 10, tsWindows7 = 11, tsTerminal = 12,
  tsOffice2010Blue = 13, tsOffice2010Silver = 14, tsOffice2010Black = 15, tsWindows8 = 16,
  tsOffice2013White = 17, tsOffice2013LightGray = 18, tsOffice2013Gray = 19, tsWindows10 = 20,
  tsOffice2016White = 21, tsOffice2016Gray = 22, tsOffice2016Black = 23,
  tsOffice2019White = 24, tsOffice2019Gray = 25, tsOffice2019Black = 26
};
