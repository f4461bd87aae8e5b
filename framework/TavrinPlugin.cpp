#include "framework/TavrinPlugin.h"
