/*
 * Keeps clipboard contents in maps and vectors that a test can fill and inspect directly. Emptying
 * and setting data succeed only between a successful Open and Close, while reads ignore the open
 * state. Registering, opening, emptying, setting and closing are logged in calls, refused attempts
 * included; reads are not logged.
 */
#pragma once
// A recording clipboard for tests: formats registered by name from 0xC000 up, the data of each
// format as bytes, and the calls made, in order. Opening can be refused to test that nothing
// changes then.

#include <map>
#include <string>
#include <vector>

#include "model/entities/SystemClipboard.h"

class CRecordingClipboard : public IClipboard {
public:
    UINT RegisterFormat(std::string_view name) override {
        calls.push_back("register " + std::string(name));
        const auto it = formats.find(std::string(name));
        if (it != formats.end())
            return it->second;
        // The first name gets 0xC000, the second 0xC001. Ids stay unique as long as no entry is
        // removed from formats.
        const UINT id = UINT(0xC000 + formats.size());
        formats.emplace(std::string(name), id);
        return id;
    }
    bool Open(IHostWindow*) override {
        calls.push_back("open");
        if (refuseOpen)
            return false;
        open = true;
        return true;
    }
    bool Empty() override {
        calls.push_back("empty");
        if (!open)
            return false;
        // Clears only the byte data; files and bitmap stay as the test set them.
        data.clear();
        return true;
    }
    bool SetData(UINT format, std::string bytes) override {
        calls.push_back("set " + std::to_string(format));
        if (!open)
            return false;
        data[format] = std::move(bytes);
        return true;
    }
    bool GetData(UINT format, std::string& bytes) override {
        const auto it = data.find(format);
        if (it == data.end())
            return false;
        bytes = it->second;
        return true;
    }
    bool IsFormatAvailable(UINT format) override {
        // Files and the bitmap are kept outside data, so their formats need checks of their own.
        return data.count(format) != 0 || (format == kFileList && !files.empty()) ||
               (format == kBitmap && bitmap.width > 0);
    }
    bool GetBitmap(ClipboardBitmap& out) override {
        // Applies the shared size limit; out is left untouched on refusal.
        if (bitmap.width <= 0 || !ClipboardBitmapSizeAllowed(bitmap.width, bitmap.height))
            return false;
        out = bitmap;
        return true;
    }
    bool GetFiles(std::vector<std::string>& paths) override {
        // Overwrites paths even when the answer is false.
        paths = files;
        return !files.empty();
    }
    void Close() override {
        calls.push_back("close");
        // The data outlives closing, so a test can examine it afterwards.
        open = false;
    }

    bool refuseOpen = false;
    bool open = false;
    std::map<std::string, UINT> formats;
    std::map<UINT, std::string> data;
    std::vector<std::string> files;
    ClipboardBitmap bitmap;
    std::vector<std::string> calls;
};
