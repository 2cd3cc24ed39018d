// Creating objects from their type codes.
#pragma once

#include <string>

#include "scene/NdObj.h"

class NdGroup;

// A new object of type 0 (text), 1 (shape), 2 (picture) or -1 (group) with
// default values, appended to `parent` when one is given (the group owns it
// then). Any other code, or a kind that cannot be made, is a checked failure
// "o!=NULL" and yields null.
NdObj* CreateObject(int type, NdGroup* parent = nullptr);
// The same without a report, for readers that validate codes from files.
std::unique_ptr<NdObj> MakeObject(int type);

// Provided by the text object's unit: a new text object, and the text a text
// object shows (its label and the readers' empty-text test need it).
NdObj* NewTextObject();
std::string TextOfTextObject(const NdObj& obj);
