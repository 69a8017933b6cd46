#pragma once
// --param, --automate and --vary for a CLAP plug-in. A parameter is found by
// its id (a whole number), its symbol or its name (ignoring case and spaces
// at the ends), or the start of a name no other shares. A value is a
// normalised number, 0 to 1 across the parameter's range (CLAP's own values
// are plain), or any text the plug-in's text_to_value reads: a number in
// its unit ("10 ms") or a choice's text.
#include "host/ClapModule.h"
#include "host/HostOptions.h"
#include "host/ParameterLookup.h"

#include <string>

// Null with a one-line reason.
const SClapParameter* findClapParameter(const CClapModule& plugin, const SParamRequest& request, std::string& error);
const SClapParameter* findClapParameter(const CClapModule& plugin, int index, const std::string& name,
                                        std::string& error);

// The plain value at a normalised position of the parameter's range; a
// stepped parameter's is a whole step.
double clapPlainValue(const SClapParameter& p, double normalised);

// Resolves one --param into the value to send; false with a one-line reason.
// applied gets the id, the plain value, the name and the plug-in's text.
bool resolveClapParameter(const CClapModule& plugin, const SParamRequest& request, SClapValue& value,
                          SAppliedParam& applied, std::string& error);
