// The settings dialog and the About box: their templates and procedures.
#pragma once
#include <cstdint>
#include <string>

#include "platform/window/dialog.h"

extern const DialogTemplate VelmorinSettingsBox;
extern const DialogTemplate VelmorinAboutBox;

int32_t APPSETTINGSDIALOG(WindowId dialog, uint16_t message, uint16_t wParam, int32_t lParam);
int32_t EDITCONTROLHOOK(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam);
int32_t APPABOUTDIALOG(WindowId dialog, uint16_t message, uint16_t wParam, int32_t lParam);
// The logo stretched to (0, 0, width, height) of the surface.
void PaintLogo(Surface& surface, int32_t width, int32_t height);
// The system the program runs on and its toolkit: "Linux 6.1, Qt 6.4".
std::string SystemVersionLine();
// Every dialog of the program goes to the same place on the screen.
void CentreDialogWindow(WindowId dialog);

// Controls of the settings dialog.
constexpr uint16_t kSettingsChange = 6;
constexpr uint16_t kSettingsNoChange = 7;
constexpr uint16_t kDelaySpin = 102;
constexpr uint16_t kDelayField = 103;
constexpr uint16_t kDebugBox = 104;
constexpr uint16_t kCentreHorizontallyBox = 105;
constexpr uint16_t kCentreVerticallyBox = 106;
constexpr uint16_t kStatusBarBox = 107;
constexpr uint16_t kShareCpuBox = 108;
constexpr uint16_t kContinuousBox = 109;
constexpr uint16_t kInvertBox = 112;
constexpr uint16_t kBackgroundBox = 113;
constexpr uint16_t kFrameBox = 114;
constexpr uint16_t kQualityField = 115;
// Controls of the About box.
constexpr uint16_t kSystemVersionText = 100;
constexpr uint16_t kLogoButton = 111;
