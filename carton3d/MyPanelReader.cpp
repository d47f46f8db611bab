// The Panel element of a bag-model file.
#include "carton3d/MyPanelReader.h"

#include "carton3d/WK_BagModelFile.h"
#include "carton3d/WK_CADReaderCallBacks.h"

#include <cstring>

bool MyPanelReader::StartElement(WK_ReaderStack&, const char* element)
{
    // One level only: a Rectangle inside the Rectangle would end the Panel
    // at the outer Rectangle's end.
    if (!insideRectangle && std::strcmp(element, "Rectangle") == 0) {
        insideRectangle = true;
        return true;
    }
    return false;
}

void MyPanelReader::EndElement(WK_ReaderStack& stack)
{
    if (insideRectangle) {
        insideRectangle = false;
        return;
    }
    callbacks->Panel(name.c_str(), left, bottom, right, top, face, reference[0], reference[1], reference[2],
                     reference[3]);
    stack.Pop();
}

bool MyPanelReader::Attribute(WK_ReaderStack&, const char* attribute, const char* value)
{
    if (std::strcmp(attribute, "Name") == 0)
        name = WK_CutName(value);
    else if (std::strcmp(attribute, "Face") == 0)
        WK_ParseDecimal(value, face);
    else if (std::strcmp(attribute, "Reference") == 0)
        WK_DecodeHexDoubles(value, 4, reference);
    else if (std::strcmp(attribute, "Left") == 0)
        WK_DecodeHexDouble(value, left);
    else if (std::strcmp(attribute, "Right") == 0)
        WK_DecodeHexDouble(value, right);
    else if (std::strcmp(attribute, "Top") == 0)
        WK_DecodeHexDouble(value, top);
    else if (std::strcmp(attribute, "Bottom") == 0)
        WK_DecodeHexDouble(value, bottom);
    return true;
}
