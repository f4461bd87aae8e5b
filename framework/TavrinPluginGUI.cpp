#include "framework/TavrinPluginGUI.h"
