#!/usr/bin/env python3
"""Checks a recording of a simulated run the way an analysis user would open it.

    check_recording.py FILE COUNTER_CH SINE_CH MIN_SAMPLES SINE_FREQ SINE_AMP

Exits 0 when every attribute is present, the counter channel runs on without a
lost or repeated sample over at least MIN_SAMPLES samples, and the sine channel
has the given frequency and amplitude; otherwise prints why and exits 1.
"""
import sys

import h5py
import numpy as np

ROOT_ATTRS = ["format", "format_version", "software", "software_version", "start_time",
              "sample_type", "channel_count", "device_count"]
DEVICE_ATTRS = ["device_string", "device_key", "device_type", "serial", "sample_rate", "configuration"]
CHANNEL_ATTRS = ["run_channel", "device", "device_string", "device_key", "channel_number", "channel_name",
                 "sample_rate", "range_min", "range_max", "unit", "unit_code", "mode", "mode_name",
                 "start_time", "software_version"]


def fail(msg):
    print(msg)
    sys.exit(1)


def main():
    path, counter_ch, sine_ch, min_samples, sine_freq, sine_amp = sys.argv[1:7]
    counter_ch, sine_ch, min_samples = int(counter_ch), int(sine_ch), int(min_samples)
    sine_freq, sine_amp = float(sine_freq), float(sine_amp)

    with h5py.File(path, "r") as f:
        for a in ROOT_ATTRS:
            if a not in f.attrs:
                fail("root attribute %s missing" % a)
        if f.attrs["format"] != "Tavrix Studio recording":
            fail("format is %r" % f.attrs["format"])
        for name, dev in f["devices"].items():
            for a in DEVICE_ATTRS:
                if a not in dev.attrs:
                    fail("device %s: attribute %s missing" % (name, a))
        if not f["devices/dev0"].attrs["configuration"]:
            fail("no configuration recorded")
        chans = f["channels"]
        if len(chans) != int(f.attrs["channel_count"]):
            fail("%d channel datasets, channel_count %d" % (len(chans), f.attrs["channel_count"]))
        for name, ds in chans.items():
            for a in CHANNEL_ATTRS:
                if a not in ds.attrs:
                    fail("channel %s: attribute %s missing" % (name, a))
            if ds.dtype != np.float32:
                fail("channel %s is %s" % (name, ds.dtype))
        counts = f["sample_counts"][:]

        cnt = chans["ch%03d" % counter_ch]
        n = int(counts[counter_ch])
        if n != cnt.shape[0] or n < min_samples:
            fail("counter: %d samples, dataset %d, wanted at least %d" % (n, cnt.shape[0], min_samples))
        codes = np.rint(cnt[:n].astype(np.float64) / cnt.attrs["range_max"] * 32767.0).astype(np.int64)
        steps = np.diff(codes) % 65536
        bad = np.nonzero(steps != 1)[0]
        if bad.size:
            i = int(bad[0])
            fail("counter breaks after sample %d: %d then %d (%d breaks)" % (i, codes[i], codes[i + 1], bad.size))

        sine = chans["ch%03d" % sine_ch]
        rate = float(sine.attrs["sample_rate"])
        m = min(int(counts[sine_ch]), 1 << 20)
        x = sine[:m].astype(np.float64)
        x -= x.mean()
        amplitudes = np.abs(np.fft.rfft(x * np.hanning(m)))
        peak = int(np.argmax(amplitudes[1:])) + 1
        freq = peak * rate / m
        if abs(freq - sine_freq) > 2 * rate / m:
            fail("sine peak at %.3f Hz, wanted %.3f Hz" % (freq, sine_freq))
        amp = np.sqrt(2.0) * np.sqrt(np.mean(x * x))
        if abs(amp - sine_amp) > 0.01 * sine_amp:
            fail("sine amplitude %.5f V, wanted %.5f V" % (amp, sine_amp))
    print("ok: %d counter samples, sine %.3f Hz %.5f V" % (n, freq, amp))


if __name__ == "__main__":
    main()
