#pragma once
// The sign-in dialog and the credential store as plain functions, for callers that keep their own
// credential types (the main window's cloud service).

#include <string>

namespace qc::ui {

// Runs the sign-in dialog over the login and password; false when cancelled. remember comes back
// as the dialog's "save password" choice.
bool RunCloudCredentialsDialog(std::string& login, std::string& password, bool& remember);
// The credential store the prompt uses.
bool ReadStoredCloudPassword(const std::string& login, std::string& password);
bool WriteStoredCloudPassword(const std::string& login, const std::string& password);
void DeleteStoredCloudCredentials();
// Makes the cloud client's credential store (the Secret Service, else the sealed registry value)
// the prompt's store.
void UseCloudClientCredentialStore();
// Overwrites the bytes of a text before it is released.
void WipeText(std::string& text);

} // namespace qc::ui
