// A stand-in for the ALSA sequencer, preloaded into Qtractor on machines
// without /dev/snd/seq: Qtractor starts its audio engine only once it has
// opened the sequencer. Every call that takes a sequencer handle answers as
// a sequencer with no other clients and no events would; the info records
// stay ALSA's own (their accessors come from libasound). JACK audio is
// untouched.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#define STAND_IN extern "C" __attribute__((visibility("default")))

// ALSA's records, opaque here (no ALSA headers needed): the sizes come from
// libasound itself.
extern "C" {
struct snd_seq_t;
struct snd_seq_event_t;
struct snd_seq_queue_status_t;
struct snd_seq_queue_tempo_t;
struct snd_seq_queue_timer_t;
struct snd_seq_remove_events_t;
struct snd_seq_client_info_t;
struct snd_seq_port_info_t;
struct snd_seq_query_subscribe_t;
struct snd_seq_port_subscribe_t;
size_t snd_seq_queue_status_sizeof();
size_t snd_seq_queue_tempo_sizeof();
size_t snd_seq_port_info_sizeof();
}

namespace {

// One handle for every open; its poll descriptor is a pipe nobody writes.
struct SSequencer {
    int pipe[2] = {-1, -1};
    int nextPort = 0;
    int nextQueue = 0;
};
SSequencer sequencer;

} // namespace

STAND_IN int snd_seq_open(snd_seq_t** handle, const char*, int, int)
{
    if (sequencer.pipe[0] < 0 && ::pipe(sequencer.pipe) != 0)
        return -errno;
    *handle = reinterpret_cast<snd_seq_t*>(&sequencer);
    return 0;
}
STAND_IN int snd_seq_close(snd_seq_t*) { return 0; }
STAND_IN int snd_seq_client_id(snd_seq_t*) { return 128; }
STAND_IN int snd_seq_set_client_name(snd_seq_t*, const char*) { return 0; }
STAND_IN int snd_seq_create_simple_port(snd_seq_t*, const char*, unsigned int, unsigned int)
{
    return sequencer.nextPort++;
}
STAND_IN int snd_seq_delete_simple_port(snd_seq_t*, int) { return 0; }
STAND_IN int snd_seq_alloc_queue(snd_seq_t*) { return sequencer.nextQueue++; }
STAND_IN int snd_seq_free_queue(snd_seq_t*, int) { return 0; }
STAND_IN int snd_seq_control_queue(snd_seq_t*, int, int, int, snd_seq_event_t*) { return 0; }
STAND_IN int snd_seq_get_queue_status(snd_seq_t*, int, snd_seq_queue_status_t* status)
{
    std::memset(status, 0, snd_seq_queue_status_sizeof());
    return 0;
}
STAND_IN int snd_seq_get_queue_tempo(snd_seq_t*, int, snd_seq_queue_tempo_t* tempo)
{
    std::memset(tempo, 0, snd_seq_queue_tempo_sizeof());
    return 0;
}
STAND_IN int snd_seq_set_queue_tempo(snd_seq_t*, int, snd_seq_queue_tempo_t*) { return 0; }
STAND_IN int snd_seq_set_queue_timer(snd_seq_t*, int, snd_seq_queue_timer_t*) { return 0; }
STAND_IN int snd_seq_drain_output(snd_seq_t*) { return 0; }
STAND_IN int snd_seq_drop_input(snd_seq_t*) { return 0; }
STAND_IN int snd_seq_drop_output(snd_seq_t*) { return 0; }
STAND_IN int snd_seq_event_output(snd_seq_t*, snd_seq_event_t*) { return 0; }
STAND_IN int snd_seq_event_output_direct(snd_seq_t*, snd_seq_event_t*) { return 0; }
STAND_IN int snd_seq_event_input(snd_seq_t*, snd_seq_event_t**) { return -EAGAIN; }
STAND_IN int snd_seq_event_input_pending(snd_seq_t*, int) { return 0; }
STAND_IN int snd_seq_remove_events(snd_seq_t*, snd_seq_remove_events_t*) { return 0; }
STAND_IN int snd_seq_poll_descriptors_count(snd_seq_t*, short) { return 1; }
STAND_IN int snd_seq_poll_descriptors(snd_seq_t*, struct pollfd* fds, unsigned int space, short events)
{
    if (space < 1)
        return 0;
    fds[0].fd = sequencer.pipe[0];
    fds[0].events = events;
    fds[0].revents = 0;
    return 1;
}
// No other clients, ports or subscribers.
STAND_IN int snd_seq_query_next_client(snd_seq_t*, snd_seq_client_info_t*) { return -ENOENT; }
STAND_IN int snd_seq_query_next_port(snd_seq_t*, snd_seq_port_info_t*) { return -ENOENT; }
STAND_IN int snd_seq_query_port_subscribers(snd_seq_t*, snd_seq_query_subscribe_t*) { return -ENOENT; }
STAND_IN int snd_seq_get_any_client_info(snd_seq_t*, int, snd_seq_client_info_t*) { return -ENOENT; }
STAND_IN int snd_seq_get_any_port_info(snd_seq_t*, int, int, snd_seq_port_info_t*) { return -ENOENT; }
// Our own ports exist, with a record of defaults.
STAND_IN int snd_seq_get_port_info(snd_seq_t*, int, snd_seq_port_info_t* info)
{
    std::memset(info, 0, snd_seq_port_info_sizeof());
    return 0;
}
STAND_IN int snd_seq_set_port_info(snd_seq_t*, int, snd_seq_port_info_t*) { return 0; }
STAND_IN int snd_seq_subscribe_port(snd_seq_t*, snd_seq_port_subscribe_t*) { return 0; }
STAND_IN int snd_seq_unsubscribe_port(snd_seq_t*, snd_seq_port_subscribe_t*) { return 0; }
