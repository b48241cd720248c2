// qccloud: the cloud client from the command line, for scripted checks.
//
//   qccloud [--address URL] [--ca FILE] login [--remember]   (the password on standard input)
//   qccloud [...] ls [PATH] | find PATH | mkdir PATH | put LOCAL PATH | get PATH LOCAL
//                 | rm PATH | recycle PATH | rename PATH NEWNAME | usage | resolve PATH | logout
//
// PATH is the folder-name form ("Folder/Sub/name"). Every command signs in first: the login comes
// from CloudUserLogin, the password from standard input for "login" and from the stored
// credentials otherwise ("login --remember" stores them, "logout" forgets them: the Secret Service
// when one runs, else the sealed registry value). The address is
// --address or the CloudServiceAddress value. Passwords and tokens are never printed.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "ToolArgs.h"
#include "ToolFiles.h"
#include "base/langstrings/ProgramStringSource.h"
#include "base/regkey/RegistryKey.h"
#include "cloud/client/CloudClient.h"
#include "cloud/client/CloudCredentials.h"
#include "platform/credentials/Credentials.h"

namespace {

using namespace qc::cloud;

constexpr const char* kKey = "Software\\Tolvane\\Quillcut";

std::string ReadValue(const char* name) {
    CRegistryKey key;
    std::string value;
    if (key.Open(HKEY_CURRENT_USER, kKey, KEY_READ) && key.QueryString(name, nullptr, &value))
        return value;
    return {};
}

// The text of a sign-in failure, as the program's windows show it (the English language file's),
// never its key.
std::string SignInFailureText(int code) {
    const std::string key = GetNetErrcKey(code);
    static qc::base::CProgramStringSource strings;
    std::string text;
    return strings.GetKeyString(key, text) && !text.empty() ? text : key;
}

bool WriteValue(const char* name, const std::string& value) {
    CRegistryKey key;
    return key.Create(HKEY_CURRENT_USER, kKey, KEY_WRITE) && key.SetString(name, value);
}

const char kUsage[] = "usage: qccloud [--address URL] [--ca FILE] login [--remember] | ls [PATH] "
                      "| find PATH | mkdir PATH | put LOCAL PATH | get PATH LOCAL | rm PATH | "
                      "recycle PATH | rename PATH NAME | usage | resolve PATH | logout\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return qctools::kExitUsage;
}

// The folder and name of a folder-name path; a path without a folder names the top.
std::optional<CloudPath> Resolve(CCloudClient& client, const std::string& path) {
    return client.ResolveCloudPath(path);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && qctools::IsHelp(args[0]))
        return qctools::PrintHelp(kUsage);
    std::string address, caFile;
    while (!args.empty() && args[0].rfind("--", 0) == 0) {
        if (args.size() < 2)
            return Usage();
        if (args[0] == "--address")
            address = args[1];
        else if (args[0] == "--ca")
            caFile = args[1];
        else
            return Usage();
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return Usage();
    if (address.empty())
        address = ReadValue("CloudServiceAddress");
    const std::string command = args[0];

    if (command == "logout") {
        (void)DeleteCloudCredentials();
        return 0;
    }

    CCloudClient client(address);
    client.SetCaFile(caFile);
    CloudCredentials credentials;
    credentials.userName = ReadValue("CloudUserLogin");
    if (command == "login") {
        if (args.size() >= 2 && args[1] != "--remember" && args[1].rfind("--", 0) != 0)
            credentials.userName = args[1];
        std::getline(std::cin, credentials.password);
    } else {
        credentials.password = cred::GetUserPassword(credentials.userName).value_or(std::string());
    }
    const int signIn = client.Login(GetCloudProxySettings(), credentials);
    if (signIn != 0) {
        const std::string& why = client.GetLoginError();
        std::fprintf(stderr, "qccloud: sign-in failed: %s%s%s\n", SignInFailureText(signIn).c_str(),
                     why.empty() ? "" : ": ", why.c_str());
        return 1;
    }
    auto api = client.GetNodeApi();
    auto needPath = [&](size_t n) { return args.size() > n; };
    // Every operation that failed on the way says why in one line: the address and the cause.
    auto failed = [&](const std::string& otherwise = {}) {
        const std::string& why = client.GetLastError();
        if (!why.empty() || !otherwise.empty())
            std::fprintf(stderr, "qccloud: %s\n", why.empty() ? otherwise.c_str() : why.c_str());
        return 1;
    };
    auto done = [&](bool ok) { return ok ? 0 : failed(); };

    if (command == "login") {
        bool remember = false;
        for (const auto& a : args)
            remember = remember || a == "--remember";
        if (remember) {
            // Why they could not be kept: the first error the stores logged, or why the user's
            // configuration folder takes no file.
            const qctools::CFirstLoggedError errors;
            if (!(WriteValue("CloudUserLogin", credentials.userName) &&
                  cred::SetUserPassword(credentials.userName, credentials.password))) {
                std::string why = errors.First();
                if (why.empty())
                    why = qctools::WhyCannotWrite(qc::credentials::UserConfigFolder() +
                                                  "/registry-user.json");
                std::fprintf(stderr, "qccloud: the credentials could not be stored: %s\n",
                             why.c_str());
                return 1;
            }
        }
        std::printf("signed in\n");
        return 0;
    }
    if (command == "ls") {
        int64_t folder = 0;
        if (needPath(1)) { // the folder of PATH/x is PATH
            const auto target = Resolve(client, args[1] + "/x");
            if (!target)
                return failed("no such folder: " + args[1]);
            folder = target->parentId;
        }
        for (const auto& node : client.GetNodeChilds(folder, api))
            if (!node->getDeleted())
                std::printf("%lld\t%s\t%lld\t%s\n", (long long)node->getId(),
                            node->getType() == 0 ? "folder" : "file", (long long)node->getSize(),
                            node->getName().c_str());
        return done(client.IsOk());
    }
    if (command == "usage") {
        auto usage = client.GetStorageUsage();
        if (!usage || !usage.value()->getStorage())
            return failed("the service gave no storage figures");
        std::printf("quota %lld used %lld\n", (long long)usage.value()->getStorage()->getQuota(),
                    (long long)usage.value()->getStorage()->getUsed());
        return 0;
    }
    if (!needPath(1))
        return Usage();
    const std::string local = command == "put" ? args[1] : (needPath(2) ? args[2] : "");
    const std::string remote = command == "put" ? (needPath(2) ? args[2] : "") : args[1];
    if (std::string error; command == "get" && !qctools::CanWriteOutputFile(local, error)) {
        std::fprintf(stderr, "qccloud: %s\n", error.c_str());
        return 1;
    }
    const auto path = Resolve(client, remote);
    if (!path)
        return failed("no such folder in " + remote);
    if (command == "resolve") {
        std::printf("%s\n", FormatCloudPath(*path).c_str());
        return 0;
    }
    if (command == "find") {
        const int64_t id = client.FindFileId(*path, api);
        if (id == 0)
            return failed();
        std::printf("%lld\n", (long long)id);
        return 0;
    }
    if (command == "mkdir")
        return done(client.CreateCloudFolder(*path, api) != nullptr);
    if (command == "put")
        return done(!local.empty() && client.UploadCloudFile(local, *path, api));
    if (command == "get")
        return done(!local.empty() && client.DownloadCloudFile(*path, local, api));
    if (command == "rm")
        return done(client.DeleteCloudFile(*path, api));
    if (command == "recycle")
        return done(client.RecycleCloudFolder(*path, api));
    if (command == "rename")
        return done(needPath(2) &&
                    client.RenameCloudFile(*path, FormatCloudPath({path->parentId, args[2]}), api));
    return Usage();
}
