// The start-up: the colour scheme, the splash screen, the card store opened with its indexes, the
// key prompt, and the cleared screen with a blank CardBuffer that the main loop starts from.
#pragma once

#include <string>
#include <string_view>

#include "store/card_store.h"

namespace corvane {

struct ColourScheme;
struct Run;

// Fills the scheme for the adapter code and the command line (as CommandLineText gives it): the
// colour set on a colour display (3, 5 to 9, 11) unless "/B" is anywhere in the command line, the
// monochrome set otherwise. A colour-capable code of a monochrome display (display::IsMonochrome)
// still gets the monochrome set, because colours would not show on it.
void SelectColourScheme(ColourScheme& scheme, int adapterCode, std::string_view commandLine);

// Runs the start-up steps on the run, with the card file cardFile (the current directory's
// "Listings.dat" in the program). Gives Ok with the screen cleared in 9 on 0, the key taken and
// the CardBuffer blank. When the card file cannot be opened it stops there, without the key
// prompt, and gives the failure with error saying why in one line ("cannot open Listings.dat:
// ...").
StoreResult Startup(Run& run, std::string* error = nullptr, std::string_view cardFile = kCardFileName);

}  // namespace corvane
