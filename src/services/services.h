// The services of one run, over its Pc: what the widgets, the editor and the accessories are given.
#pragma once

#include "platform/pc.h"
#include "services/devices.h"
#include "services/edit_field.h"
#include "services/screen.h"
#include "services/text_helpers.h"

namespace corvane {

// The start-up colour record whose box attributes the message box uses.
struct ColourScheme {
  int AdapterCode = 0;
  int BoxAttr = 0x31;
  int BoxTextAttr = 0x30;
};

struct Services {
  explicit Services(Pc& pc) : pc(pc), devices(pc), screen(pc, devices) {}
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  Pc& pc;
  Devices devices;
  Screen screen;
  // The command line as start-up read it (leading blanks removed, upper-cased): the menu reads
  // "/NOHI" and "/B" from it.
  std::string commandLine;
  ColourScheme colourScheme;
  // The entry field kept from one EditField call to the next.
  EditFieldState editField;
};

}  // namespace corvane
