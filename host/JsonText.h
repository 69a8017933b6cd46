#pragma once
// The pieces of qvhost's JSON output.
#include <string>

// A string literal with its quotes and escapes.
std::string jsonString(const std::string& s);
// A number to the significant digits given (a float's value needs 9);
// null when it is not finite, which JSON cannot hold.
std::string jsonNumber(double v, int digits = 9);
