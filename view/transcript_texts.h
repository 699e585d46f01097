// The fixed texts of a hashprobe transcript, byte for byte, in the order the
// dialogue writes them. The reader matches against these and the page
// (page.js) writes its transcript lines from the same texts.
#pragma once

#include <string_view>

namespace texts {

// Start-up and the size dialogue.
constexpr std::string_view kBanner = "Hash Table - Random Probing (Drovix Start)\n";
constexpr std::string_view kSizePrompt = "Enter an INTEGER SIZE for your hash table (ex M=10): ";
constexpr std::string_view kRange = "Your hash function will create values from zero to ";
constexpr std::string_view kBadSize =
    "The table size must be a whole number from 1 to 2147483647.\n";
constexpr std::string_view kNoMemory = "Not enough memory for a table of size ";  // M, ".\n"
constexpr std::string_view kNoMemoryEnd = ".\n";
// After the size prompt when the input ends before any size.
constexpr std::string_view kNoSize = "\nNo table size given.\n";

// One step: the prompt, the hash, and the store or the walk.
constexpr std::string_view kKeyPrompt = "\nEnter a key word to insert: ";
// After the key prompt when the input ends there.
constexpr std::string_view kInputEnded = "\n";
constexpr std::string_view kHashed = "Your key word hashed to ";
constexpr std::string_view kStoring = "storing ";
constexpr std::string_view kAtLocation = " at location ";
constexpr std::string_view kCollision = "COLLISION - ";
constexpr std::string_view kCollidesWith = " collides with ";
constexpr std::string_view kStartProbing = ".... start probing \n";
constexpr std::string_view kProbe = "*** LINEAR probing after collision ";
constexpr std::string_view kProbeEnd = "...\n";
constexpr std::string_view kLocation = "Possible probe location = ";
constexpr std::string_view kSucceeded = "Probe Succeeded: storing ";
constexpr std::string_view kAbort =
    "\n*** Abort infinite loop in hash table after 1000 collisions.  \nKey ";
constexpr std::string_view kAbortEnd = " not saved ***\n";

// The report after every store: the listing, then the load factor.
constexpr std::string_view kSeparator = ", ";
constexpr std::string_view kLoadFactor = "Table load factor = ";

}  // namespace texts

// An insertion that meets this many collisions ends the session.
constexpr int kCollisionLimit = 1000;
// The probe offset for the c-th collision is kProbeStep * c mod M.
constexpr int kProbeStep = 5;
