// Special folders and the place of the program's settings file.
#pragma once

#include <string>

// The path of a shell special folder (a CSIDL value); empty when the shell has none.
std::wstring GetSpecialFolderPath(int CSIDL);
// The program's folder with a trailing delimiter.
std::wstring GetApplicationFolder();
// The program's folder and file name with the extension ".ini".
std::wstring GetProgramIniFileName();

// The user's application-data folder followed by "TovikSoft" (no trailing delimiter).
// Where the shell has no such folder, the program's own folder takes its place.
std::wstring GetAppDataFolderW();
std::string GetAppDataFolder();

// The settings file: the folder above, "\" and the program's name with ".ini". With
// ForWriting the folder is created first when it is missing, so that the file can be
// written there.
std::wstring GetSettingsFilePathW(bool ForWriting = false);
std::string GetSettingsFilePath(bool ForWriting = false);
