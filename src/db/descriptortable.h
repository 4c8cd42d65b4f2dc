// A descriptor table of the calling thread's own, for a thread that opens and closes one file
// after another while others do the same.
//
// On Linux every open and every close takes the lock of the descriptor table, and the threads
// of a process share one: a dozen threads that each open thousands of small files spend most
// of their time waiting for each other there. A thread with a table of its own takes only its
// own lock.
//
// Such a thread sees only the descriptors it opens itself, and the standard input, output and
// error: a descriptor another thread opens later is not in its table, and the copies of those
// that were open when it called this are closed in its table at once (so it keeps neither the
// build's lock nor its temporary file, nor any pipe or socket of the program, open behind
// their owners' backs; on Linux before 5.9 they stay until the thread ends). The rules for
// calling it:
//  - as the first thing a thread does, on a thread that lives for one piece of work only and
//    is joined before that work's own descriptors (the lock, the temporary file) are closed;
//  - never on a thread of a pool that runs other work later: that work would not see the
//    process's descriptors;
//  - the thread uses only descriptors it opened itself.
#pragma once

namespace norvik {

// Gives the calling thread a descriptor table of its own as described above. False where the
// platform has no such tables (nothing changes then) or the system refused; the thread then
// shares the process's table as before, which changes nothing but the speed.
bool UseOwnDescriptorTable();

// Gives the calling thread a copy of the process's credentials of its own: the same users,
// groups, capabilities and flags, in a record of the thread's own. On Linux every open file
// holds a reference to the credentials of the thread that opened it, taken at the open and
// given back at the close, and the threads of a process share one record of them: a dozen
// threads that each open thousands of small files make that one counter's cache line move
// from core to core on every open and close (processes have a copy each). With a copy of its
// own, a thread counts on its own line. Nothing the thread may do changes; the copy lives
// until the thread ends. The same rules as above: as the first thing a thread for one piece
// of work does. False where the platform has no such records or the system refused (the
// thread then shares them as before, which changes nothing but the speed).
bool UseOwnCredentials();

}  // namespace norvik
