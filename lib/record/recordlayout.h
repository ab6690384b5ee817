#pragma once

// Names inside a recording file. A recording is an HDF5 file:
//
//   /                     format, format_version, software, software_version,
//                         start_time, sample_type, channel_count, device_count
//   /devices/devN         one group per recorded device: device_string, device_key,
//                         device_type, serial, sample_rate, configuration (the
//                         device configuration as applied, INI text)
//   /channels/chNNN       one 1-D extendable float32 or float64 dataset per run
//                         channel, in volts (the channel's unit), NNN = run channel;
//                         attributes below
//   /figures              optional compound table, one row per processed block
//   /sample_counts        uint64 per channel, then the figures rows: how much of
//                         each dataset is known to be complete. Updated after
//                         every flush; a recording cut off by a crash or a failed
//                         write may hold more, which is not valid.
//
// Readers rely on these names: change them only with a new format_version.
namespace Tavrix {
namespace RecordLayout {

inline constexpr char FormatName[] = "Tavrix Studio recording";
inline constexpr int FormatVersion = 1;

inline constexpr char DevicesGroup[] = "devices";
inline constexpr char ChannelsGroup[] = "channels";
inline constexpr char FiguresDataset[] = "figures";
inline constexpr char CountsDataset[] = "sample_counts";

// Root attributes.
inline constexpr char AttrFormat[] = "format";
inline constexpr char AttrFormatVersion[] = "format_version";
inline constexpr char AttrSoftware[] = "software";
inline constexpr char AttrSoftwareVersion[] = "software_version";
inline constexpr char AttrStartTime[] = "start_time";
inline constexpr char AttrSampleType[] = "sample_type";
inline constexpr char AttrChannelCount[] = "channel_count";
inline constexpr char AttrDeviceCount[] = "device_count";

// Device group attributes (device_string, device_key and sample_rate are
// repeated on every channel so that a dataset describes itself).
inline constexpr char AttrDeviceString[] = "device_string";
inline constexpr char AttrDeviceKey[] = "device_key";
inline constexpr char AttrDeviceType[] = "device_type";
inline constexpr char AttrSerial[] = "serial";
inline constexpr char AttrSampleRate[] = "sample_rate";
inline constexpr char AttrConfiguration[] = "configuration";

// Channel dataset attributes.
inline constexpr char AttrRunChannel[] = "run_channel";
inline constexpr char AttrDevice[] = "device";
inline constexpr char AttrChannelNumber[] = "channel_number";
inline constexpr char AttrChannelName[] = "channel_name";
inline constexpr char AttrRangeMin[] = "range_min";
inline constexpr char AttrRangeMax[] = "range_max";
inline constexpr char AttrUnit[] = "unit";
inline constexpr char AttrUnitCode[] = "unit_code";
inline constexpr char AttrMode[] = "mode";
inline constexpr char AttrModeName[] = "mode_name";

// Figures table columns.
inline constexpr char ColChannel[] = "channel";
inline constexpr char ColTime[] = "time";
inline constexpr char ColFirstSample[] = "first_sample";

} // namespace RecordLayout
} // namespace Tavrix
