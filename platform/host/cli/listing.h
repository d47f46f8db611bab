// What standin-host prints about a host: an error code as the host shows it,
// and the host objects the loaded plug-ins registered. Both modes of the
// program (loading a folder, the main job) print them the same way.
#pragma once

#include <stdio.h>

#include <string>

#include "platform/host/host.h"

namespace standin {

// Decimal when small, else hexadecimal with its four characters when they
// are printable.
std::string FormatResult(ASErr result);

// Every notifier, timer, tool and annotator, then the menu tree when the
// plug-ins added items, each line starting with `indent`.
void PrintRegistrations(Host& host, FILE* out, const char* indent = "");

}  // namespace standin
