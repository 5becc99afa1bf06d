#include "OciEngine.h"

#include "OciConnection.h"
#include "OciStatement.h"

namespace tarnwick::oracle::oci {

std::unique_ptr<EngineConnection> open(const std::string& connectString, const std::string& logon,
                                       TextEncoding clientSet) {
    auto context =
        std::make_shared<OciContext>(loadFromEnvironment(), connectString, logon, clientSet);
    // TIMESTAMP columns arrive as the server's text in the date form the
    // interface uses; a warning of the logon stays for the caller.
    OciStatement(context, "ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'YYYY-MM-DD HH24:MI:SS' "
                          "NLS_TIMESTAMP_TZ_FORMAT = 'YYYY-MM-DD HH24:MI:SS'")
        .execute(1);
    return std::make_unique<OciConnection>(std::move(context));
}

} // namespace tarnwick::oracle::oci
