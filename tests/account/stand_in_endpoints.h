#pragma once

#include "account/stand_in_process.h"
#include "workspace/my_home_page_state.h"

namespace tavrin::test {

// The workspace's account endpoints pointed at a running stand-in, trusting its CA.
inline AccountEndpoints standInEndpoints(const StandInProcess& standIn, std::chrono::milliseconds limit)
{
    AccountEndpoints endpoints;
    endpoints.loginService = standIn.loginBase();
    endpoints.imageUploadServer = standIn.imageBase();
    endpoints.loginLimit = limit;
    endpoints.uploadHeadLimit = limit;
    endpoints.extraCaFile = standIn.caFile();
    return endpoints;
}

} // namespace tavrin::test
