/* The command language of VXCP.
 *
 * Every terminal is one byte, so keywords, numbers and strings share their first characters and
 * the grammar has many conflicts. Bison's own way out of them (shift, else the earlier rule) and
 * its default reductions decide which lines are accepted and what a syntax error says. Front-ends
 * rely on both: do not reorder the rules. A command runs as soon as it is known to be complete,
 * and whatever follows it on the line is never read.
 *
 * A command whose action leaves `answer` alone is answered "OK". One that fails throws.
 */

%require "3.8"
%define api.pure full
%define api.value.type {Varnox::_YYSTYPE}
%define parse.error custom
%param {Varnox::yyparse_param_t& line}
%parse-param {Varnox::VXCPHandler& handler} {Varnox::VXCPResultSet& answer}

%code top {
#include "network/vxcpgrammar.h"

using namespace Varnox;

// No line needs more than 34 entries. All are built for every line, so there are few to spare,
// and the stack must not grow: that would copy their strings bytewise.
#define YYINITDEPTH 40
#define YYMAXDEPTH YYINITDEPTH
#define yyoverflow(...) YYNOMEM
}

%code {
static int yylex(YYSTYPE* value, yyparse_param_t& line);
static void yyerror(yyparse_param_t& line, VXCPHandler&, VXCPResultSet&, const char* message);
static String Unexpected(yysymbol_kind_t found, std::span<const yysymbol_kind_t> expected);
}

/* A syntax error lists the terminals it expected in this order. */
%token <charValue> EXT_ASCII_CHAR 258
%token <charValue> '#' '=' ',' '.' '+' '-' '0' '1' '2' '3' '4' '5' '6' '7' '8' '9'
                   'a' 'b' 'c' 'd' 'e' 'f' 'A' 'B' 'C' 'D' 'E' 'F' '\'' '"' '/' ':' '\\'
                   'G' 'H' 'I' 'J' 'K' 'L' 'M' 'N' 'O' 'P' 'Q' 'R' 'S' 'T' 'U' 'V' 'W' 'X' 'Y' 'Z'
                   'g' 'h' 'i' 'j' 'k' 'l' 'm' 'n' 'o' 'p' 'q' 'r' 's' 't' 'u' 'v' 'w' 'x' 'y' 'z'
                   '!' '$' '%' '&' '(' ')' '*' ';' '<' '>' '?' '@' '[' ']' '^' '_' '{' '|' '}' '~'
                   ' ' '\n' '\r'

%type <charValue> digit digit_oct digit_hex char alpha_char char_base
                  escape_seq escape_seq_octal escape_seq_hex
%type <boolValue> modal_arg
%type <numberValue> number device_index audio_channel_index midi_input_port_index
                    midi_input_channel_index midi_map midi_bank midi_prog midi_ctrl
                    sampler_channel instrument_index fx_send_id
%type <dotnumValue> dotnum volume_value boolean
%type <fillValue> buffer_size_type
%type <modeValue> instr_load_mode
%type <eventValue> event_name
%type <stringValue> audio_output_type_name midi_input_type_name engine_name filename map_name
                    entry_name fx_send_name param_val_list param_val digits stringval
                    stringval_escaped text text_escaped_base text_escaped string string_escaped
                    db_path scan_mode query_val
%type <keyValMap> key_val_list query_val_list
%type <pathValue> path path_base path_body

%%

input
    : line LF
    | line CR LF
    ;

line
    : %empty   { line.outcome = Outcome::silence; YYACCEPT; }
    | comment  { line.outcome = Outcome::silence; YYACCEPT; }
    | command  { YYACCEPT; }
    | error    { answer.Error(line.sLastError); YYACCEPT; }
    ;

comment
    : '#'
    | comment '#'
    | comment SP
    | comment number
    | comment string
    ;

command
    : ADD SP add_instruction
    | MAP SP map_instruction
    | UNMAP SP unmap_instruction
    | GET SP get_instruction
    | CREATE SP create_instruction
    | DESTROY SP destroy_instruction
    | LIST SP list_instruction
    | LOAD SP load_instruction
    | REMOVE SP remove_instruction
    | SET SP set_instruction
    | SUBSCRIBE SP event_name
        { handler.SubscribeNotification(line.client, $3); }
    | UNSUBSCRIBE SP event_name
        { handler.UnsubscribeNotification(line.client, $3); }
    | RESET SP reset_instruction
    | CLEAR SP clear_instruction
    | FIND SP find_instruction
    | MOVE SP move_instruction
    | COPY SP copy_instruction
    | EDIT SP edit_instruction
    | FORMAT SP format_instruction
    | SEND SP send_instruction
    | RESET
        {
            // Too drastic to run on a mistyped RESET CHANNEL, so here the rest of the line counts.
            if (yychar != '\r') {
                const yysymbol_kind_t space[] = {YYTRANSLATE(int{' '})};
                line.Fail(Unexpected(YYTRANSLATE(yychar), space));
                YYERROR;
            }
            handler.ResetSampler();
        }
    | QUIT
        { answer.Add("Bye!"); line.outcome = Outcome::quit; }
    ;

add_instruction
    : CHANNEL
        { answer = handler.AddChannel(); }
    | DB_INSTRUMENT_DIRECTORY SP db_path
        { answer = handler.AddDbInstrumentDirectory($3); }
    | DB_INSTRUMENTS SP NON_MODAL SP scan_mode SP db_path SP filename
        { answer = handler.AddDbInstruments($5, $7, $9, true, false); }
    | DB_INSTRUMENTS SP NON_MODAL SP scan_mode SP FILE_AS_DIR SP db_path SP filename
        { answer = handler.AddDbInstruments($5, $9, $11, true, true); }
    | DB_INSTRUMENTS SP scan_mode SP db_path SP filename
        { answer = handler.AddDbInstruments($3, $5, $7, false, false); }
    | DB_INSTRUMENTS SP scan_mode SP FILE_AS_DIR SP db_path SP filename
        { answer = handler.AddDbInstruments($3, $7, $9, false, true); }
    | DB_INSTRUMENTS SP NON_MODAL SP db_path SP filename
        { answer = handler.AddDbInstruments($5, $7, VXCPHandler::kAllInstruments, true); }
    | DB_INSTRUMENTS SP NON_MODAL SP db_path SP filename SP instrument_index
        { answer = handler.AddDbInstruments($5, $7, $9, true); }
    | DB_INSTRUMENTS SP db_path SP filename
        { answer = handler.AddDbInstruments($3, $5, VXCPHandler::kAllInstruments, false); }
    | DB_INSTRUMENTS SP db_path SP filename SP instrument_index
        { answer = handler.AddDbInstruments($3, $5, $7, false); }
    | MIDI_INSTRUMENT_MAP
        { answer = handler.AddMidiInstrumentMap(""); }
    | MIDI_INSTRUMENT_MAP SP map_name
        { answer = handler.AddMidiInstrumentMap($3); }
    ;

/* Each event carries its value, so that SUBSCRIBE does not depend on how far the parser has read. */
event_name
    : AUDIO_OUTPUT_DEVICE_COUNT     { $$ = VXCPEvent::AUDIO_OUTPUT_DEVICE_COUNT; }
    | AUDIO_OUTPUT_DEVICE_INFO      { $$ = VXCPEvent::AUDIO_OUTPUT_DEVICE_INFO; }
    | MIDI_INPUT_DEVICE_COUNT       { $$ = VXCPEvent::MIDI_INPUT_DEVICE_COUNT; }
    | MIDI_INPUT_DEVICE_INFO        { $$ = VXCPEvent::MIDI_INPUT_DEVICE_INFO; }
    | CHANNEL_COUNT                 { $$ = VXCPEvent::CHANNEL_COUNT; }
    | CHANNEL_MIDI                  { $$ = VXCPEvent::CHANNEL_MIDI; }
    | DEVICE_MIDI                   { $$ = VXCPEvent::DEVICE_MIDI; }
    | VOICE_COUNT                   { $$ = VXCPEvent::VOICE_COUNT; }
    | STREAM_COUNT                  { $$ = VXCPEvent::STREAM_COUNT; }
    | BUFFER_FILL                   { $$ = VXCPEvent::BUFFER_FILL; }
    | CHANNEL_INFO                  { $$ = VXCPEvent::CHANNEL_INFO; }
    | FX_SEND_COUNT                 { $$ = VXCPEvent::FX_SEND_COUNT; }
    | FX_SEND_INFO                  { $$ = VXCPEvent::FX_SEND_INFO; }
    | MIDI_INSTRUMENT_MAP_COUNT     { $$ = VXCPEvent::MIDI_INSTRUMENT_MAP_COUNT; }
    | MIDI_INSTRUMENT_MAP_INFO      { $$ = VXCPEvent::MIDI_INSTRUMENT_MAP_INFO; }
    | MIDI_INSTRUMENT_COUNT         { $$ = VXCPEvent::MIDI_INSTRUMENT_COUNT; }
    | MIDI_INSTRUMENT_INFO          { $$ = VXCPEvent::MIDI_INSTRUMENT_INFO; }
    | DB_INSTRUMENT_DIRECTORY_COUNT { $$ = VXCPEvent::DB_INSTRUMENT_DIRECTORY_COUNT; }
    | DB_INSTRUMENT_DIRECTORY_INFO  { $$ = VXCPEvent::DB_INSTRUMENT_DIRECTORY_INFO; }
    | DB_INSTRUMENT_COUNT           { $$ = VXCPEvent::DB_INSTRUMENT_COUNT; }
    | DB_INSTRUMENT_INFO            { $$ = VXCPEvent::DB_INSTRUMENT_INFO; }
    | DB_INSTRUMENTS_JOB_INFO       { $$ = VXCPEvent::DB_INSTRUMENTS_JOB_INFO; }
    | MISCELLANEOUS                 { $$ = VXCPEvent::MISCELLANEOUS; }
    | TOTAL_STREAM_COUNT            { $$ = VXCPEvent::TOTAL_STREAM_COUNT; }
    | TOTAL_VOICE_COUNT             { $$ = VXCPEvent::TOTAL_VOICE_COUNT; }
    | GLOBAL_INFO                   { $$ = VXCPEvent::GLOBAL_INFO; }
    ;

map_instruction
    : MIDI_INSTRUMENT SP modal_arg midi_map SP midi_bank SP midi_prog SP engine_name SP filename SP
      instrument_index SP volume_value
        { handler.AddOrReplaceMIDIInstrumentMapping($4, $6, $8, $10, $12, $14, $16,
                                                    kModeUnchanged, "", $3); }
    | MIDI_INSTRUMENT SP modal_arg midi_map SP midi_bank SP midi_prog SP engine_name SP filename SP
      instrument_index SP volume_value SP instr_load_mode
        { handler.AddOrReplaceMIDIInstrumentMapping($4, $6, $8, $10, $12, $14, $16,
                                                    $18, "", $3); }
    | MIDI_INSTRUMENT SP modal_arg midi_map SP midi_bank SP midi_prog SP engine_name SP filename SP
      instrument_index SP volume_value SP entry_name
        { handler.AddOrReplaceMIDIInstrumentMapping($4, $6, $8, $10, $12, $14, $16,
                                                    kModeUnchanged, $18, $3); }
    | MIDI_INSTRUMENT SP modal_arg midi_map SP midi_bank SP midi_prog SP engine_name SP filename SP
      instrument_index SP volume_value SP instr_load_mode SP entry_name
        { handler.AddOrReplaceMIDIInstrumentMapping($4, $6, $8, $10, $12, $14, $16,
                                                    $18, $20, $3); }
    ;

unmap_instruction
    : MIDI_INSTRUMENT SP midi_map SP midi_bank SP midi_prog
        { handler.RemoveMIDIInstrumentMapping($3, $5, $7); }
    ;

remove_instruction
    : CHANNEL SP sampler_channel
        { handler.RemoveChannel($3); }
    | MIDI_INSTRUMENT_MAP SP midi_map
        { handler.RemoveMidiInstrumentMap($3); }
    | MIDI_INSTRUMENT_MAP SP ALL
        { handler.RemoveAllMidiInstrumentMaps(); }
    | DB_INSTRUMENT_DIRECTORY SP FORCE SP db_path
        { answer = handler.RemoveDbInstrumentDirectory($5, true); }
    | DB_INSTRUMENT_DIRECTORY SP db_path
        { answer = handler.RemoveDbInstrumentDirectory($3, false); }
    | DB_INSTRUMENT SP db_path
        { answer = handler.RemoveDbInstrument($3); }
    ;

get_instruction
    : AVAILABLE_ENGINES
        { answer = handler.GetAvailableEngines(); }
    | AVAILABLE_MIDI_INPUT_DRIVERS
        { answer = handler.GetAvailableMidiInputDrivers(); }
    | MIDI_INPUT_DRIVER SP INFO SP string
        { answer = handler.GetMidiInputDriverInfo($5); }
    | MIDI_INPUT_DRIVER_PARAMETER SP INFO SP string SP string
        { answer = handler.GetMidiInputDriverParameterInfo($5, $7, {}); }
    | MIDI_INPUT_DRIVER_PARAMETER SP INFO SP string SP string SP key_val_list
        { answer = handler.GetMidiInputDriverParameterInfo($5, $7, $9); }
    | AVAILABLE_AUDIO_OUTPUT_DRIVERS
        { answer = handler.GetAvailableAudioOutputDrivers(); }
    | AUDIO_OUTPUT_DRIVER SP INFO SP string
        { answer = handler.GetAudioOutputDriverInfo($5); }
    | AUDIO_OUTPUT_DRIVER_PARAMETER SP INFO SP string SP string
        { answer = handler.GetAudioOutputDriverParameterInfo($5, $7, {}); }
    | AUDIO_OUTPUT_DRIVER_PARAMETER SP INFO SP string SP string SP key_val_list
        { answer = handler.GetAudioOutputDriverParameterInfo($5, $7, $9); }
    | AUDIO_OUTPUT_DEVICES
        { answer = handler.GetAudioOutputDeviceCount(); }
    | MIDI_INPUT_DEVICES
        { answer = handler.GetMidiInputDeviceCount(); }
    | AUDIO_OUTPUT_DEVICE SP INFO SP number
        { answer = handler.GetAudioOutputDeviceInfo($5); }
    | MIDI_INPUT_DEVICE SP INFO SP number
        { answer = handler.GetMidiInputDeviceInfo($5); }
    | MIDI_INPUT_PORT SP INFO SP number SP number
        { answer = handler.GetMidiInputPortInfo($5, $7); }
    | MIDI_INPUT_PORT_PARAMETER SP INFO SP number SP number SP string
        { answer = handler.GetMidiInputPortParameterInfo($5, $7, $9); }
    | AUDIO_OUTPUT_CHANNEL SP INFO SP number SP number
        { answer = handler.GetAudioOutputChannelInfo($5, $7); }
    | AUDIO_OUTPUT_CHANNEL_PARAMETER SP INFO SP number SP number SP string
        { answer = handler.GetAudioOutputChannelParameterInfo($5, $7, $9); }
    | CHANNELS
        { answer = handler.GetChannels(); }
    | CHANNEL SP INFO SP sampler_channel
        { answer = handler.GetChannelInfo($5); }
    | CHANNEL SP BUFFER_FILL SP buffer_size_type SP sampler_channel
        { answer = handler.GetBufferFill($5, $7); }
    | CHANNEL SP STREAM_COUNT SP sampler_channel
        { answer = handler.GetStreamCount($5); }
    | CHANNEL SP VOICE_COUNT SP sampler_channel
        { answer = handler.GetVoiceCount($5); }
    | ENGINE SP INFO SP engine_name
        { answer = handler.GetEngineInfo($5); }
    | SERVER SP INFO
        { answer = handler.GetServerInfo(); }
    | TOTAL_STREAM_COUNT
        { answer = handler.GetTotalStreamCount(); }
    | TOTAL_VOICE_COUNT
        { answer = handler.GetTotalVoiceCount(); }
    | TOTAL_VOICE_COUNT_MAX
        { answer = handler.GetTotalVoiceCountMax(); }
    | MIDI_INSTRUMENTS SP midi_map
        { answer = handler.GetMidiInstrumentMappings($3); }
    | MIDI_INSTRUMENTS SP ALL
        { answer = handler.GetAllMidiInstrumentMappings(); }
    | MIDI_INSTRUMENT SP INFO SP midi_map SP midi_bank SP midi_prog
        { answer = handler.GetMidiInstrumentMapping($5, $7, $9); }
    | MIDI_INSTRUMENT_MAPS
        { answer = handler.GetMidiInstrumentMaps(); }
    | MIDI_INSTRUMENT_MAP SP INFO SP midi_map
        { answer = handler.GetMidiInstrumentMap($5); }
    | FX_SENDS SP sampler_channel
        { answer = handler.GetFxSends($3); }
    | FX_SEND SP INFO SP sampler_channel SP fx_send_id
        { answer = handler.GetFxSendInfo($5, $7); }
    | DB_INSTRUMENT_DIRECTORIES SP RECURSIVE SP db_path
        { answer = handler.GetDbInstrumentDirectoryCount($5, true); }
    | DB_INSTRUMENT_DIRECTORIES SP db_path
        { answer = handler.GetDbInstrumentDirectoryCount($3, false); }
    | DB_INSTRUMENT_DIRECTORY SP INFO SP db_path
        { answer = handler.GetDbInstrumentDirectoryInfo($5); }
    | DB_INSTRUMENTS SP RECURSIVE SP db_path
        { answer = handler.GetDbInstrumentCount($5, true); }
    | DB_INSTRUMENTS SP db_path
        { answer = handler.GetDbInstrumentCount($3, false); }
    | DB_INSTRUMENT SP INFO SP db_path
        { answer = handler.GetDbInstrumentInfo($5); }
    | DB_INSTRUMENTS_JOB SP INFO SP number
        { answer = handler.GetDbInstrumentsJobInfo($5); }
    | VOLUME
        { answer = handler.GetGlobalVolume(); }
    | VOICES
        { answer = handler.GetGlobalMaxVoices(); }
    | STREAMS
        { answer = handler.GetGlobalMaxStreams(); }
    | FILE SP INSTRUMENTS SP filename
        { answer = handler.GetFileInstruments($5); }
    | FILE SP INSTRUMENT SP INFO SP filename SP instrument_index
        { answer = handler.GetFileInstrumentInfo($7, $9); }
    ;

set_instruction
    : AUDIO_OUTPUT_DEVICE_PARAMETER SP number SP string '=' param_val_list
        { handler.SetAudioOutputDeviceParameter($3, $5, $7); }
    | AUDIO_OUTPUT_CHANNEL_PARAMETER SP number SP number SP string '=' param_val_list
        { handler.SetAudioOutputChannelParameter($3, $5, $7, $9); }
    | MIDI_INPUT_DEVICE_PARAMETER SP number SP string '=' param_val_list
        { handler.SetMidiInputDeviceParameter($3, $5, $7); }
    | MIDI_INPUT_PORT_PARAMETER SP number SP number SP string '=' NONE
        { handler.SetMidiInputPortParameter($3, $5, $7, ""); }
    | MIDI_INPUT_PORT_PARAMETER SP number SP number SP string '=' param_val_list
        { handler.SetMidiInputPortParameter($3, $5, $7, $9); }
    | CHANNEL SP set_chan_instruction
    | MIDI_INSTRUMENT_MAP SP NAME SP midi_map SP map_name
        { handler.SetMidiInstrumentMapName($5, $7); }
    | FX_SEND SP NAME SP sampler_channel SP fx_send_id SP fx_send_name
        { handler.SetFxSendName($5, $7, $9); }
    | FX_SEND SP AUDIO_OUTPUT_CHANNEL SP sampler_channel SP fx_send_id SP audio_channel_index SP
      audio_channel_index
        { handler.SetFxSendAudioOutputChannel($5, $7, $9, $11); }
    | FX_SEND SP MIDI_CONTROLLER SP sampler_channel SP fx_send_id SP midi_ctrl
        { handler.SetFxSendMidiController($5, $7, $9); }
    | FX_SEND SP LEVEL SP sampler_channel SP fx_send_id SP volume_value
        { handler.SetFxSendLevel($5, $7, $9); }
    | DB_INSTRUMENT_DIRECTORY SP NAME SP db_path SP stringval_escaped
        { answer = handler.SetDbInstrumentDirectoryName($5, $7); }
    | DB_INSTRUMENT_DIRECTORY SP DESCRIPTION SP db_path SP stringval_escaped
        { answer = handler.SetDbInstrumentDirectoryDescription($5, $7); }
    | DB_INSTRUMENT SP NAME SP db_path SP stringval_escaped
        { answer = handler.SetDbInstrumentName($5, $7); }
    | DB_INSTRUMENT SP DESCRIPTION SP db_path SP stringval_escaped
        { answer = handler.SetDbInstrumentDescription($5, $7); }
    | DB_INSTRUMENT SP FILE_PATH SP filename SP filename
        { answer = handler.SetDbInstrumentFilePath($5, $7); }
    | ECHO SP boolean
        { handler.SetEcho(line.client, $3); }
    | VOLUME SP volume_value
        { handler.SetGlobalVolume($3); }
    | VOICES SP number
        { handler.SetGlobalMaxVoices($3); }
    | STREAMS SP number
        { handler.SetGlobalMaxStreams($3); }
    ;

create_instruction
    : AUDIO_OUTPUT_DEVICE SP string SP key_val_list
        { answer = handler.CreateAudioOutputDevice($3, $5); }
    | AUDIO_OUTPUT_DEVICE SP string
        { answer = handler.CreateAudioOutputDevice($3, {}); }
    | MIDI_INPUT_DEVICE SP string SP key_val_list
        { answer = handler.CreateMidiInputDevice($3, $5); }
    | MIDI_INPUT_DEVICE SP string
        { answer = handler.CreateMidiInputDevice($3, {}); }
    | FX_SEND SP sampler_channel SP midi_ctrl
        { answer = handler.CreateFxSend($3, $5, ""); }
    | FX_SEND SP sampler_channel SP midi_ctrl SP fx_send_name
        { answer = handler.CreateFxSend($3, $5, $7); }
    ;

reset_instruction
    : CHANNEL SP sampler_channel
        { handler.ResetChannel($3); }
    ;

clear_instruction
    : MIDI_INSTRUMENTS SP midi_map
        { handler.ClearMidiInstrumentMappings($3); }
    | MIDI_INSTRUMENTS SP ALL
        { handler.ClearAllMidiInstrumentMappings(); }
    ;

find_instruction
    : DB_INSTRUMENTS SP NON_RECURSIVE SP db_path SP query_val_list
        { answer = handler.FindDbInstruments($5, $7, false); }
    | DB_INSTRUMENTS SP db_path SP query_val_list
        { answer = handler.FindDbInstruments($3, $5, true); }
    | DB_INSTRUMENT_DIRECTORIES SP NON_RECURSIVE SP db_path SP query_val_list
        { answer = handler.FindDbInstrumentDirectories($5, $7, false); }
    | DB_INSTRUMENT_DIRECTORIES SP db_path SP query_val_list
        { answer = handler.FindDbInstrumentDirectories($3, $5, true); }
    | LOST SP DB_INSTRUMENT_FILES
        { answer = handler.FindLostDbInstrumentFiles(); }
    ;

move_instruction
    : DB_INSTRUMENT_DIRECTORY SP db_path SP db_path
        { answer = handler.MoveDbInstrumentDirectory($3, $5); }
    | DB_INSTRUMENT SP db_path SP db_path
        { answer = handler.MoveDbInstrument($3, $5); }
    ;

copy_instruction
    : DB_INSTRUMENT_DIRECTORY SP db_path SP db_path
        { answer = handler.CopyDbInstrumentDirectory($3, $5); }
    | DB_INSTRUMENT SP db_path SP db_path
        { answer = handler.CopyDbInstrument($3, $5); }
    ;

destroy_instruction
    : AUDIO_OUTPUT_DEVICE SP number
        { handler.DestroyAudioOutputDevice($3); }
    | MIDI_INPUT_DEVICE SP number
        { handler.DestroyMidiInputDevice($3); }
    | FX_SEND SP sampler_channel SP fx_send_id
        { handler.DestroyFxSend($3, $5); }
    ;

load_instruction
    : INSTRUMENT SP load_instr_args
    | ENGINE SP load_engine_args
    ;

set_chan_instruction
    : AUDIO_OUTPUT_DEVICE SP sampler_channel SP device_index
        { handler.SetAudioOutputDevice($5, $3); }
    | AUDIO_OUTPUT_CHANNEL SP sampler_channel SP audio_channel_index SP audio_channel_index
        { handler.SetAudioOutputChannel($5, $7, $3); }
    | AUDIO_OUTPUT_TYPE SP sampler_channel SP audio_output_type_name
        { handler.SetAudioOutputType($5, $3); }
    | MIDI_INPUT SP sampler_channel SP device_index SP midi_input_port_index SP
      midi_input_channel_index
        { handler.SetMIDIInput($5, $7, $9, $3); }
    | MIDI_INPUT_DEVICE SP sampler_channel SP device_index
        { handler.SetMIDIInputDevice($5, $3); }
    | MIDI_INPUT_PORT SP sampler_channel SP midi_input_port_index
        { handler.SetMIDIInputPort($5, $3); }
    | MIDI_INPUT_CHANNEL SP sampler_channel SP midi_input_channel_index
        { handler.SetMIDIInputChannel($5, $3); }
    | MIDI_INPUT_TYPE SP sampler_channel SP midi_input_type_name
        { handler.SetMIDIInputType($5, $3); }
    | VOLUME SP sampler_channel SP volume_value
        { handler.SetVolume($5, $3); }
    | MUTE SP sampler_channel SP boolean
        { handler.SetChannelMute($5 != 0, $3); }
    | SOLO SP sampler_channel SP boolean
        { handler.SetChannelSolo($5 != 0, $3); }
    | MIDI_INSTRUMENT_MAP SP sampler_channel SP midi_map
        { handler.SetChannelMap($3, $5); }
    | MIDI_INSTRUMENT_MAP SP sampler_channel SP NONE
        { handler.SetChannelMap($3, EngineChannel::kNoMap); }
    | MIDI_INSTRUMENT_MAP SP sampler_channel SP DEFAULT
        { handler.SetChannelMap($3, EngineChannel::kDefaultMap); }
    ;

edit_instruction
    : CHANNEL SP INSTRUMENT SP sampler_channel
        { handler.EditSamplerChannelInstrument($5); }
    ;

format_instruction
    : INSTRUMENTS_DB
        { answer = handler.FormatInstrumentsDb(); }
    ;

modal_arg
    : %empty        { $$ = true; }
    | NON_MODAL SP  { $$ = false; }
    ;

key_val_list
    : string '=' param_val_list                  { $$ = {{$1, $3}}; }
    | key_val_list SP string '=' param_val_list  { $$ = std::move($1); $$[$3] = $5; }
    ;

buffer_size_type
    : BYTES       { $$ = fill_response_bytes; }
    | PERCENTAGE  { $$ = fill_response_percentage; }
    ;

list_instruction
    : AUDIO_OUTPUT_DEVICES
        { answer = handler.GetAudioOutputDevices(); }
    | MIDI_INPUT_DEVICES
        { answer = handler.GetMidiInputDevices(); }
    | CHANNELS
        { answer = handler.ListChannels(); }
    | AVAILABLE_ENGINES
        { answer = handler.ListAvailableEngines(); }
    | AVAILABLE_MIDI_INPUT_DRIVERS
        { answer = handler.ListAvailableMidiInputDrivers(); }
    | AVAILABLE_AUDIO_OUTPUT_DRIVERS
        { answer = handler.ListAvailableAudioOutputDrivers(); }
    | MIDI_INSTRUMENTS SP midi_map
        { answer = handler.ListMidiInstrumentMappings($3); }
    | MIDI_INSTRUMENTS SP ALL
        { answer = handler.ListAllMidiInstrumentMappings(); }
    | MIDI_INSTRUMENT_MAPS
        { answer = handler.ListMidiInstrumentMaps(); }
    | FX_SENDS SP sampler_channel
        { answer = handler.ListFxSends($3); }
    | DB_INSTRUMENT_DIRECTORIES SP RECURSIVE SP db_path
        { answer = handler.GetDbInstrumentDirectories($5, true); }
    | DB_INSTRUMENT_DIRECTORIES SP db_path
        { answer = handler.GetDbInstrumentDirectories($3, false); }
    | DB_INSTRUMENTS SP RECURSIVE SP db_path
        { answer = handler.GetDbInstruments($5, true); }
    | DB_INSTRUMENTS SP db_path
        { answer = handler.GetDbInstruments($3, false); }
    | FILE SP INSTRUMENTS SP filename
        { answer = handler.ListFileInstruments($5); }
    ;

send_instruction
    : CHANNEL SP MIDI_DATA SP string SP sampler_channel SP number SP number
        { handler.SendChannelMidiData($5, $7, $9, $11); }
    ;

load_instr_args
    : filename SP instrument_index SP sampler_channel
        { handler.LoadInstrument($1, $3, $5, /*background=*/false); }
    | NON_MODAL SP filename SP instrument_index SP sampler_channel
        { handler.LoadInstrument($3, $5, $7, /*background=*/true); }
    ;

load_engine_args
    : engine_name SP sampler_channel
        { handler.SetEngineType($1, $3); }
    ;

instr_load_mode
    : ON_DEMAND       { $$ = MidiInstrumentMapper::ON_DEMAND; }
    | ON_DEMAND_HOLD  { $$ = MidiInstrumentMapper::ON_DEMAND_HOLD; }
    | PERSISTENT      { $$ = MidiInstrumentMapper::PERSISTENT; }
    ;

device_index: number;
audio_channel_index: number;
audio_output_type_name: string;
midi_input_port_index: number;

midi_input_channel_index
    : number
    | ALL  { $$ = midi_chan_all; }
    ;

midi_input_type_name: string;
midi_map: number;
midi_bank: number;
midi_prog: number;
midi_ctrl: number;

volume_value
    : dotnum
    | number  { $$ = $1; }
    ;

sampler_channel: number;
instrument_index: number;
fx_send_id: number;
engine_name: string;

filename: path { $$ = $1.toPosix(); };
db_path: path { $$ = $1.toDbPath(); };
map_name: stringval_escaped;
entry_name: stringval_escaped;
fx_send_name: stringval_escaped;

param_val_list
    : param_val
    | param_val_list ',' param_val  { $$ = $1 + ',' + $3; }
    ;

param_val
    : string     { $$ = Quoted($1); }
    | stringval  { $$ = Quoted($1); }
    | number     { $$ = Quoted(ToString($1)); }
    | dotnum     { $$ = Quoted(ToString($1)); }
    ;

query_val_list
    : string '=' query_val                    { $$ = {{$1, $3}}; }
    | query_val_list SP string '=' query_val  { $$ = std::move($1); $$[$3] = $5; }
    ;

query_val
    : text_escaped | stringval_escaped
    ;

scan_mode
    : RECURSIVE      { $$ = "RECURSIVE"; }
    | NON_RECURSIVE  { $$ = "NON_RECURSIVE"; }
    | FLAT           { $$ = "FLAT"; }
    ;

boolean
    : number  { $$ = $1; }
    | string  { $$ = -1; }
    ;

/* Two digits that do not begin with 0 have become a `number` by the time the point is seen. */
dotnum
    : digits '.' digits      { $$ = ToDecimal($1, $3); }
    | '+' digits '.' digits  { $$ = ToDecimal($2, $4); }
    | '-' digits '.' digits  { $$ = -ToDecimal($2, $4); }
    | number '.' digits      { $$ = ToDecimal($<stringValue>1, $3); }
    ;

digits
    : digit         { $$ = $1; }
    | digits digit  { $$ = $1 + $2; }
    ;

digit
    : '0' | '1' | '2' | '3' | '4' | '5' | '6' | '7' | '8' | '9'
    ;

digit_oct
    : '0' | '1' | '2' | '3' | '4' | '5' | '6' | '7'
    ;

digit_hex
    : '0' | '1' | '2' | '3' | '4' | '5' | '6' | '7' | '8' | '9' | 'a' | 'b' | 'c' | 'd' | 'e' | 'f'
    | 'A' | 'B' | 'C' | 'D' | 'E' | 'F'
    ;

/* Keeps its digits too, for `dotnum`. */
number
    : digit       { $<stringValue>$ = $1; $$ = ToNumber($<stringValue>$); }
    | '1' digits  { $<stringValue>$ = $1 + $2; $$ = ToNumber($<stringValue>$); }
    | '2' digits  { $<stringValue>$ = $1 + $2; $$ = ToNumber($<stringValue>$); }
    | '3' digits  { $<stringValue>$ = $1 + $2; $$ = ToNumber($<stringValue>$); }
    | '4' digits  { $<stringValue>$ = $1 + $2; $$ = ToNumber($<stringValue>$); }
    | '5' digits  { $<stringValue>$ = $1 + $2; $$ = ToNumber($<stringValue>$); }
    | '6' digits  { $<stringValue>$ = $1 + $2; $$ = ToNumber($<stringValue>$); }
    | '7' digits  { $<stringValue>$ = $1 + $2; $$ = ToNumber($<stringValue>$); }
    | '8' digits  { $<stringValue>$ = $1 + $2; $$ = ToNumber($<stringValue>$); }
    | '9' digits  { $<stringValue>$ = $1 + $2; $$ = ToNumber($<stringValue>$); }
    ;

path
    : '\'' path_base '\''  { $$ = $2; }
    | '"' path_base '"'    { $$ = $2; }
    ;

path_base: path_prefix path_body { $$ = $2; };

/* A drive letter is accepted and dropped. */
path_prefix
    : '/'
    | alpha_char ':' '/'
    ;

path_body
    : %empty                       { $$ = Path(); }
    | path_body '/'
    | path_body text_escaped_base  { $$ = std::move($1); $$.appendNode($2); }
    ;

stringval
    : '\'' text '\''  { $$ = $2; }
    | '"' text '"'    { $$ = $2; }
    ;

stringval_escaped
    : '\'' text_escaped '\''  { $$ = $2; }
    | '"' text_escaped '"'    { $$ = $2; }
    ;

text
    : SP           { $$ = ' '; }
    | string
    | text SP      { $$ = $1 + ' '; }
    | text string  { $$ = $1 + $2; }
    ;

text_escaped_base
    : SP                                { $$ = ' '; }
    | string_escaped
    | text_escaped_base SP              { $$ = $1 + ' '; }
    | text_escaped_base string_escaped  { $$ = $1 + $2; }
    ;

text_escaped
    : '/'                             { $$ = $1; }
    | text_escaped_base
    | text_escaped '/'                { $$ = $1 + $2; }
    | text_escaped text_escaped_base  { $$ = $1 + $2; }
    ;

string
    : char         { $$ = $1; }
    | string char  { $$ = $1 + $2; }
    ;

string_escaped
    : char_base                  { $$ = $1; }
    | escape_seq                 { $$ = $1; }
    | string_escaped char_base   { $$ = $1 + $2; }
    | string_escaped escape_seq  { $$ = $1 + $2; }
    ;

char
    : char_base | '\\' | '/'
    ;

alpha_char
    : 'A' | 'B' | 'C' | 'D' | 'E' | 'F' | 'G' | 'H' | 'I' | 'J' | 'K' | 'L' | 'M' | 'N' | 'O' | 'P'
    | 'Q' | 'R' | 'S' | 'T' | 'U' | 'V' | 'W' | 'X' | 'Y' | 'Z' | 'a' | 'b' | 'c' | 'd' | 'e' | 'f'
    | 'g' | 'h' | 'i' | 'j' | 'k' | 'l' | 'm' | 'n' | 'o' | 'p' | 'q' | 'r' | 's' | 't' | 'u' | 'v'
    | 'w' | 'x' | 'y' | 'z'
    ;

char_base
    : alpha_char | '0' | '1' | '2' | '3' | '4' | '5' | '6' | '7' | '8' | '9' | '!' | '#' | '$' | '%'
    | '&' | '(' | ')' | '*' | '+' | '-' | '.' | ',' | ':' | ';' | '<' | '=' | '>' | '?' | '@' | '['
    | ']' | '^' | '_' | '{' | '|' | '}' | '~' | EXT_ASCII_CHAR
    ;

escape_seq
    : '\\' '\''  { $$ = $2; }
    | '\\' '"'   { $$ = $2; }
    | '\\' '\\'  { $$ = $2; }
    | '\\' '/'   { $$ = $2; }
    | '\\' 'n'   { $$ = '\n'; }
    | '\\' 'r'   { $$ = '\r'; }
    | '\\' 'f'   { $$ = '\f'; }
    | '\\' 't'   { $$ = '\t'; }
    | '\\' 'v'   { $$ = '\v'; }
    | escape_seq_octal
    | escape_seq_hex
    ;

escape_seq_octal
    : '\\' digit_oct                      { $$ = octalsToNumber($2); }
    | '\\' digit_oct digit_oct            { $$ = octalsToNumber($3, $2); }
    | '\\' digit_oct digit_oct digit_oct  { $$ = octalsToNumber($4, $3, $2); }
    ;

escape_seq_hex
    : '\\' 'x' digit_hex            { $$ = hexsToNumber($3, '0'); }
    | '\\' 'x' digit_hex digit_hex  { $$ = hexsToNumber($4, $3); }
    ;

SP: ' ';
LF: '\n';
CR: '\r';

ADD: 'A' 'D' 'D';
GET: 'G' 'E' 'T';
MAP: 'M' 'A' 'P';
UNMAP: 'U' 'N' 'M' 'A' 'P';
CLEAR: 'C' 'L' 'E' 'A' 'R';
FIND: 'F' 'I' 'N' 'D';
FILE_AS_DIR: 'F' 'I' 'L' 'E' '_' 'A' 'S' '_' 'D' 'I' 'R';
MOVE: 'M' 'O' 'V' 'E';
COPY: 'C' 'O' 'P' 'Y';
CREATE: 'C' 'R' 'E' 'A' 'T' 'E';
DESTROY: 'D' 'E' 'S' 'T' 'R' 'O' 'Y';
LIST: 'L' 'I' 'S' 'T';
LOAD: 'L' 'O' 'A' 'D';
ALL: 'A' 'L' 'L';
NONE: 'N' 'O' 'N' 'E';
DEFAULT: 'D' 'E' 'F' 'A' 'U' 'L' 'T';
NON_MODAL: 'N' 'O' 'N' '_' 'M' 'O' 'D' 'A' 'L';
REMOVE: 'R' 'E' 'M' 'O' 'V' 'E';
SET: 'S' 'E' 'T';
SUBSCRIBE: 'S' 'U' 'B' 'S' 'C' 'R' 'I' 'B' 'E';
UNSUBSCRIBE: 'U' 'N' 'S' 'U' 'B' 'S' 'C' 'R' 'I' 'B' 'E';
CHANNEL: 'C' 'H' 'A' 'N' 'N' 'E' 'L';
AVAILABLE_ENGINES: 'A' 'V' 'A' 'I' 'L' 'A' 'B' 'L' 'E' '_' 'E' 'N' 'G' 'I' 'N' 'E' 'S';
AVAILABLE_AUDIO_OUTPUT_DRIVERS: 'A' 'V' 'A' 'I' 'L' 'A' 'B' 'L' 'E' '_' 'A' 'U' 'D' 'I' 'O' '_' 'O'
                                'U' 'T' 'P' 'U' 'T' '_' 'D' 'R' 'I' 'V' 'E' 'R' 'S';
CHANNELS: 'C' 'H' 'A' 'N' 'N' 'E' 'L' 'S';
INFO: 'I' 'N' 'F' 'O';
AUDIO_OUTPUT_DEVICE_COUNT: 'A' 'U' 'D' 'I' 'O' '_' 'O' 'U' 'T' 'P' 'U' 'T' '_' 'D' 'E' 'V' 'I' 'C'
                           'E' '_' 'C' 'O' 'U' 'N' 'T';
AUDIO_OUTPUT_DEVICE_INFO: 'A' 'U' 'D' 'I' 'O' '_' 'O' 'U' 'T' 'P' 'U' 'T' '_' 'D' 'E' 'V' 'I' 'C'
                          'E' '_' 'I' 'N' 'F' 'O';
MIDI_INPUT_DEVICE_COUNT: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'P' 'U' 'T' '_' 'D' 'E' 'V' 'I' 'C' 'E' '_' 'C'
                         'O' 'U' 'N' 'T';
MIDI_INPUT_DEVICE_INFO: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'P' 'U' 'T' '_' 'D' 'E' 'V' 'I' 'C' 'E' '_' 'I'
                        'N' 'F' 'O';
MIDI_INSTRUMENT_MAP_COUNT: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' '_' 'M' 'A'
                           'P' '_' 'C' 'O' 'U' 'N' 'T';
MIDI_INSTRUMENT_MAP_INFO: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' '_' 'M' 'A'
                          'P' '_' 'I' 'N' 'F' 'O';
MIDI_INSTRUMENT_COUNT: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' '_' 'C' 'O' 'U'
                       'N' 'T';
MIDI_INSTRUMENT_INFO: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' '_' 'I' 'N' 'F'
                      'O';
DB_INSTRUMENT_DIRECTORY_COUNT: 'D' 'B' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' '_' 'D' 'I' 'R'
                               'E' 'C' 'T' 'O' 'R' 'Y' '_' 'C' 'O' 'U' 'N' 'T';
DB_INSTRUMENT_DIRECTORY_INFO: 'D' 'B' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' '_' 'D' 'I' 'R'
                              'E' 'C' 'T' 'O' 'R' 'Y' '_' 'I' 'N' 'F' 'O';
DB_INSTRUMENT_COUNT: 'D' 'B' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' '_' 'C' 'O' 'U' 'N' 'T';
DB_INSTRUMENT_INFO: 'D' 'B' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' '_' 'I' 'N' 'F' 'O';
DB_INSTRUMENT_FILES: 'D' 'B' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' '_' 'F' 'I' 'L' 'E' 'S';
DB_INSTRUMENTS_JOB_INFO: 'D' 'B' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' 'S' '_' 'J' 'O' 'B' '_'
                         'I' 'N' 'F' 'O';
CHANNEL_COUNT: 'C' 'H' 'A' 'N' 'N' 'E' 'L' '_' 'C' 'O' 'U' 'N' 'T';
CHANNEL_MIDI: 'C' 'H' 'A' 'N' 'N' 'E' 'L' '_' 'M' 'I' 'D' 'I';
DEVICE_MIDI: 'D' 'E' 'V' 'I' 'C' 'E' '_' 'M' 'I' 'D' 'I';
CHANNEL_INFO: 'C' 'H' 'A' 'N' 'N' 'E' 'L' '_' 'I' 'N' 'F' 'O';
FX_SEND_COUNT: 'F' 'X' '_' 'S' 'E' 'N' 'D' '_' 'C' 'O' 'U' 'N' 'T';
FX_SEND_INFO: 'F' 'X' '_' 'S' 'E' 'N' 'D' '_' 'I' 'N' 'F' 'O';
BUFFER_FILL: 'B' 'U' 'F' 'F' 'E' 'R' '_' 'F' 'I' 'L' 'L';
STREAM_COUNT: 'S' 'T' 'R' 'E' 'A' 'M' '_' 'C' 'O' 'U' 'N' 'T';
VOICE_COUNT: 'V' 'O' 'I' 'C' 'E' '_' 'C' 'O' 'U' 'N' 'T';
TOTAL_STREAM_COUNT: 'T' 'O' 'T' 'A' 'L' '_' 'S' 'T' 'R' 'E' 'A' 'M' '_' 'C' 'O' 'U' 'N' 'T';
TOTAL_VOICE_COUNT: 'T' 'O' 'T' 'A' 'L' '_' 'V' 'O' 'I' 'C' 'E' '_' 'C' 'O' 'U' 'N' 'T';
TOTAL_VOICE_COUNT_MAX: 'T' 'O' 'T' 'A' 'L' '_' 'V' 'O' 'I' 'C' 'E' '_' 'C' 'O' 'U' 'N' 'T' '_' 'M'
                       'A' 'X';
GLOBAL_INFO: 'G' 'L' 'O' 'B' 'A' 'L' '_' 'I' 'N' 'F' 'O';
INSTRUMENT: 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T';
INSTRUMENTS: 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' 'S';
ENGINE: 'E' 'N' 'G' 'I' 'N' 'E';
ON_DEMAND: 'O' 'N' '_' 'D' 'E' 'M' 'A' 'N' 'D';
ON_DEMAND_HOLD: 'O' 'N' '_' 'D' 'E' 'M' 'A' 'N' 'D' '_' 'H' 'O' 'L' 'D';
PERSISTENT: 'P' 'E' 'R' 'S' 'I' 'S' 'T' 'E' 'N' 'T';
AUDIO_OUTPUT_DEVICE_PARAMETER: 'A' 'U' 'D' 'I' 'O' '_' 'O' 'U' 'T' 'P' 'U' 'T' '_' 'D' 'E' 'V' 'I'
                               'C' 'E' '_' 'P' 'A' 'R' 'A' 'M' 'E' 'T' 'E' 'R';
AUDIO_OUTPUT_DEVICES: 'A' 'U' 'D' 'I' 'O' '_' 'O' 'U' 'T' 'P' 'U' 'T' '_' 'D' 'E' 'V' 'I' 'C' 'E'
                      'S';
AUDIO_OUTPUT_DEVICE: 'A' 'U' 'D' 'I' 'O' '_' 'O' 'U' 'T' 'P' 'U' 'T' '_' 'D' 'E' 'V' 'I' 'C' 'E';
AUDIO_OUTPUT_DRIVER_PARAMETER: 'A' 'U' 'D' 'I' 'O' '_' 'O' 'U' 'T' 'P' 'U' 'T' '_' 'D' 'R' 'I' 'V'
                               'E' 'R' '_' 'P' 'A' 'R' 'A' 'M' 'E' 'T' 'E' 'R';
AUDIO_OUTPUT_DRIVER: 'A' 'U' 'D' 'I' 'O' '_' 'O' 'U' 'T' 'P' 'U' 'T' '_' 'D' 'R' 'I' 'V' 'E' 'R';
AUDIO_OUTPUT_CHANNEL_PARAMETER: 'A' 'U' 'D' 'I' 'O' '_' 'O' 'U' 'T' 'P' 'U' 'T' '_' 'C' 'H' 'A' 'N'
                                'N' 'E' 'L' '_' 'P' 'A' 'R' 'A' 'M' 'E' 'T' 'E' 'R';
AUDIO_OUTPUT_CHANNEL: 'A' 'U' 'D' 'I' 'O' '_' 'O' 'U' 'T' 'P' 'U' 'T' '_' 'C' 'H' 'A' 'N' 'N' 'E'
                      'L';
AUDIO_OUTPUT_TYPE: 'A' 'U' 'D' 'I' 'O' '_' 'O' 'U' 'T' 'P' 'U' 'T' '_' 'T' 'Y' 'P' 'E';
AVAILABLE_MIDI_INPUT_DRIVERS: 'A' 'V' 'A' 'I' 'L' 'A' 'B' 'L' 'E' '_' 'M' 'I' 'D' 'I' '_' 'I' 'N'
                              'P' 'U' 'T' '_' 'D' 'R' 'I' 'V' 'E' 'R' 'S';
MIDI_INPUT_DEVICE_PARAMETER: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'P' 'U' 'T' '_' 'D' 'E' 'V' 'I' 'C' 'E' '_'
                             'P' 'A' 'R' 'A' 'M' 'E' 'T' 'E' 'R';
MIDI_INPUT_PORT_PARAMETER: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'P' 'U' 'T' '_' 'P' 'O' 'R' 'T' '_' 'P' 'A'
                           'R' 'A' 'M' 'E' 'T' 'E' 'R';
MIDI_INPUT_DEVICES: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'P' 'U' 'T' '_' 'D' 'E' 'V' 'I' 'C' 'E' 'S';
MIDI_INPUT_DEVICE: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'P' 'U' 'T' '_' 'D' 'E' 'V' 'I' 'C' 'E';
MIDI_INPUT_DRIVER_PARAMETER: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'P' 'U' 'T' '_' 'D' 'R' 'I' 'V' 'E' 'R' '_'
                             'P' 'A' 'R' 'A' 'M' 'E' 'T' 'E' 'R';
MIDI_INSTRUMENT: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T';
MIDI_INSTRUMENTS: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' 'S';
MIDI_INSTRUMENT_MAP: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' '_' 'M' 'A' 'P';
MIDI_INSTRUMENT_MAPS: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' '_' 'M' 'A' 'P'
                      'S';
MIDI_INPUT_DRIVER: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'P' 'U' 'T' '_' 'D' 'R' 'I' 'V' 'E' 'R';
MIDI_INPUT_PORT: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'P' 'U' 'T' '_' 'P' 'O' 'R' 'T';
MIDI_INPUT_CHANNEL: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'P' 'U' 'T' '_' 'C' 'H' 'A' 'N' 'N' 'E' 'L';
MIDI_INPUT_TYPE: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'P' 'U' 'T' '_' 'T' 'Y' 'P' 'E';
MIDI_INPUT: 'M' 'I' 'D' 'I' '_' 'I' 'N' 'P' 'U' 'T';
MIDI_CONTROLLER: 'M' 'I' 'D' 'I' '_' 'C' 'O' 'N' 'T' 'R' 'O' 'L' 'L' 'E' 'R';
SEND: 'S' 'E' 'N' 'D';
FX_SEND: 'F' 'X' '_' 'S' 'E' 'N' 'D';
FX_SENDS: 'F' 'X' '_' 'S' 'E' 'N' 'D' 'S';
DB_INSTRUMENT_DIRECTORY: 'D' 'B' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' '_' 'D' 'I' 'R' 'E' 'C'
                         'T' 'O' 'R' 'Y';
DB_INSTRUMENT_DIRECTORIES: 'D' 'B' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' '_' 'D' 'I' 'R' 'E'
                           'C' 'T' 'O' 'R' 'I' 'E' 'S';
DB_INSTRUMENTS: 'D' 'B' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' 'S';
DB_INSTRUMENT: 'D' 'B' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T';
DB_INSTRUMENTS_JOB: 'D' 'B' '_' 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' 'S' '_' 'J' 'O' 'B';
INSTRUMENTS_DB: 'I' 'N' 'S' 'T' 'R' 'U' 'M' 'E' 'N' 'T' 'S' '_' 'D' 'B';
DESCRIPTION: 'D' 'E' 'S' 'C' 'R' 'I' 'P' 'T' 'I' 'O' 'N';
FORCE: 'F' 'O' 'R' 'C' 'E';
FLAT: 'F' 'L' 'A' 'T';
RECURSIVE: 'R' 'E' 'C' 'U' 'R' 'S' 'I' 'V' 'E';
NON_RECURSIVE: 'N' 'O' 'N' '_' 'R' 'E' 'C' 'U' 'R' 'S' 'I' 'V' 'E';
LOST: 'L' 'O' 'S' 'T';
FILE_PATH: 'F' 'I' 'L' 'E' '_' 'P' 'A' 'T' 'H';
SERVER: 'S' 'E' 'R' 'V' 'E' 'R';
VOLUME: 'V' 'O' 'L' 'U' 'M' 'E';
LEVEL: 'L' 'E' 'V' 'E' 'L';
MUTE: 'M' 'U' 'T' 'E';
SOLO: 'S' 'O' 'L' 'O';
VOICES: 'V' 'O' 'I' 'C' 'E' 'S';
STREAMS: 'S' 'T' 'R' 'E' 'A' 'M' 'S';
BYTES: 'B' 'Y' 'T' 'E' 'S';
PERCENTAGE: 'P' 'E' 'R' 'C' 'E' 'N' 'T' 'A' 'G' 'E';
FILE: 'F' 'I' 'L' 'E';
EDIT: 'E' 'D' 'I' 'T';
FORMAT: 'F' 'O' 'R' 'M' 'A' 'T';
MIDI_DATA: 'M' 'I' 'D' 'I' '_' 'D' 'A' 'T' 'A';
RESET: 'R' 'E' 'S' 'E' 'T';
MISCELLANEOUS: 'M' 'I' 'S' 'C' 'E' 'L' 'L' 'A' 'N' 'E' 'O' 'U' 'S';
NAME: 'N' 'A' 'M' 'E';
ECHO: 'E' 'C' 'H' 'O';
QUIT: 'Q' 'U' 'I' 'T';

%%

static_assert(YYNRULES == 569 && YYNSTATES == 2222,
              "The automaton has changed, and with it perhaps the texts of syntax errors");

static int yylex(YYSTYPE* value, yyparse_param_t& line) {
    value->charValue = line.NextByte();
    return isExtendedAsciiChar(value->charValue) ? int{EXT_ASCII_CHAR} : value->charValue;
}

static void yyerror(yyparse_param_t& line, VXCPHandler&, VXCPResultSet& answer,
                    const char* message) {
    line.Fail(message);
    answer.Error(line.sLastError);
}

/// The name that front-ends know a terminal by.
static String TerminalName(yysymbol_kind_t terminal) {
    if (terminal == YYSYMBOL_YYEOF) return "$end";
    if (terminal == YYSYMBOL_YYUNDEF) return "$undefined";
    if (terminal == YYTRANSLATE(int{'\''})) return Quoted("'");
    return yysymbol_name(terminal);
}

static String Unexpected(yysymbol_kind_t found, std::span<const yysymbol_kind_t> expected) {
    String message = "syntax error, unexpected " + TerminalName(found);
    const char* separator = ", expecting ";
    for (const yysymbol_kind_t terminal : expected) {
        message += std::exchange(separator, " or ") + TerminalName(terminal);
    }
    return message;
}

static int yyreport_syntax_error(const yypcontext_t* context, yyparse_param_t& line, VXCPHandler&,
                                 VXCPResultSet&) {
    constexpr int kMaxListed = 4;  // with more to choose from, none is listed
    yysymbol_kind_t expected[kMaxListed];
    const int count = yypcontext_expected_tokens(context, expected, kMaxListed);
    line.Fail(Unexpected(yypcontext_token(context), std::span(expected, count)));
    return 0;
}

void Varnox::Parse(yyparse_param_t& line, VXCPHandler& handler, VXCPResultSet& answer) {
    yyparse(line, handler, answer);
}
