#pragma once

#define QUILLO_VERSION_NUMBER 0, 2, 13, 27
#define QUILLO_VERSION_TEXT "0.2.13+27"
