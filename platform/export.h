#pragma once

// Symbols of the shared platform and foundation libraries that other programs use.
// Everything else is built hidden, so the server libraries export only their entry points.
#define ORVEX_EXPORT __attribute__((visibility("default")))
