// The Graphics element of a bag-model file.
#include "carton3d/MyGraphicsReader.h"

#include "carton3d/WK_BagModelFile.h"
#include "carton3d/WK_CADReaderCallBacks.h"

#include <cstring>

bool MyGraphicsReader::StartElement(WK_ReaderStack&, const char*)
{
    return false;
}

void MyGraphicsReader::EndElement(WK_ReaderStack& stack)
{
    callbacks->Graphics(name.c_str(), active != 0, originU, originV, rotation, scale);
    stack.Pop();
}

bool MyGraphicsReader::Attribute(WK_ReaderStack&, const char* attribute, const char* value)
{
    if (std::strcmp(attribute, "Name") == 0)
        name = WK_CutName(value);
    else if (std::strcmp(attribute, "Active") == 0)
        WK_ParseDecimal(value, active);
    else if (std::strcmp(attribute, "OriginU") == 0)
        WK_DecodeHexDouble(value, originU);
    else if (std::strcmp(attribute, "OriginV") == 0)
        WK_DecodeHexDouble(value, originV);
    else if (std::strcmp(attribute, "Rotation") == 0)
        WK_DecodeHexDouble(value, rotation);
    else if (std::strcmp(attribute, "Scale") == 0)
        WK_DecodeHexDouble(value, scale);
    return true;
}
