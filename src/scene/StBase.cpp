/*
 * Defines the two static members of StBase.
 */
#include "scene/StBase.h"

BitmapMan StBase::bitman;
std::string StBase::exe_path;
