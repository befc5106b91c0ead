#pragma once
#include "zepconnector.h"

#include <memory>

class TZEPProfile;

// The link of a connection profile, not yet started: a TTCPCon to the profile's host and port
// for link type "tcp", else a TUSBCon looking for "ZEP" + the profile's device number.
std::unique_ptr<TZEPConnector> CreateControllerLink(const TZEPProfile& profile, TZEPDataLog* dataLog);
// Starts either kind of link.
void StartControllerLink(TZEPConnector& link);
