#pragma once

#include "sorvel/dls/Exception.h"
#include "sorvel/riff/List.h"

namespace DLS {

/// The strings of an "INFO" list.
class Info {
public:
    /// A table of these ends with an entry of length 0.
    struct string_length_t {
        uint32_t chunkId;
        uint32_t length;
    };

    /// `list` is the one that holds, or will hold, the "INFO" list.
    explicit Info(RIFF::List* list);
    virtual ~Info() = default;

    /// The strings in the table are always written, at exactly that length. The table is borrowed.
    void SetFixedStringLengths(const string_length_t* table) { FixedStringLengths = table; }

    /// When this creates the "INFO" list, an empty name, date, comment and software get defaults.
    virtual void UpdateChunks();

    String Name;
    String ArchivalLocation;
    String CreationDate;
    String Comments;
    String Product;
    String RightsNotice;
    String Artists;
    String Genre;
    String Keywords;
    String Engineer;
    String Technician;
    String Software;
    String Medium;
    String Source;
    String SourceForm;
    String Commissioned;
    String Subject;

private:
    static void LoadString(uint32_t id, RIFF::List* list, String& s);
    void SaveString(uint32_t id, RIFF::List* list, const String& s, const String& sDefault = {});
    void FillInDefaults();

    const string_length_t* FixedStringLengths = nullptr;
    RIFF::List* InfoOwnerList;
};

String libraryName();
String libraryVersion();

}  // namespace DLS
