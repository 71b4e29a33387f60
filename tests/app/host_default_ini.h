#pragma once
// The settings file that a default record writes: the header, then each section with every key's
// comment and default.
inline constexpr char kDefaultSettingsFile[] = R"ini(; Kelvarn settings. The settings menu (F1, or the pad's Back / View button) changes most of these too; edit
; them by hand while the game is closed. A missing key takes its default. The command line overrides a setting
; for one run.

[game]
; Your own Quav Murvo Championship (USA) disc image (.chd), e.g. disc = D:\Orvane\Quav Murvo.chd.
; A relative path is read from this file's folder. Empty: the .chd beside kelvarn.exe.
disc = 
; false: the settings menu opens by itself at the next start, once (closing it writes true).
settings_shown = false
; The game's logic rate: 60 (a real game step every field, no in-between pictures) or 30 (the game
; steps every second field, as on the Orvane). Taken when a race starts. No effect with
; resolution = original (always 30 there).
tick = 60

[window]
; The window is scale x 240 pixels high (1 to 8); scale x 320 wide, or wider to fit a wider aspect
; when the resolution is not original.
scale = 3
; true: borderless full screen at the desktop's size.
fullscreen = true

[video]
; The picture's display aspect: 4:3 (the Orvane's TV), any W:H, or fill (the whole window). With a
; resolution other than original, a wider aspect widens the 3D view (widescreen, Hor+: the vertical
; field of view stays the game's). With resolution = original it has no effect: the 4:3 picture.
aspect = 16:9
; The HD version's internal resolution (display = sharp): original (the Orvane's own picture), 1x to 8x,
; or window (drawn at the size it takes in the window). The CRT version's is crt_resolution.
resolution = window
; The HUD on a widescreen picture: race (each element at its own proportions, kept centred or at its
; distance to the nearer edge), fixed (the whole 4:3 HUD centred) or stretch (stretched with the
; picture). No effect with resolution = original or a 4:3 aspect.
hud = race
; The enhanced picture's renderer: modern (the 3D scene as triangles at the picture's size, with a
; depth buffer and perspective-correct textures; HUD, menus and backgrounds as the Orvane draws them)
; or orvane (the Orvane's dots drawn at the scale). No effect with resolution = original.
renderer = modern
; With the modern renderer: full (the whole course and its scenery drawn, nothing popping in) or game
; (what the game itself draws). No effect with the orvane renderer or resolution = original.
draw_distance = full
; The modern renderer's depth test: auto (rov when the GPU has rasterizer-ordered views, else
; fallback), rov, or fallback (the same picture without them, at more GPU time and memory).
depth = auto
; The modern renderer's texture filter: bilinear (the default: the shown texels around each point are
; filtered by their colours; the shapes stay the same), anisotropic (bilinear, plus up to `anisotropy`
; bilinear taps along the long axis of a pixel's footprint: sharper road and walls at a grazing angle)
; or nearest (each texel as the KEX1 draws it). bilinear and anisotropic also smooth the sky plane.
; No effect with the orvane renderer or resolution = original.
texture_filter = bilinear
; With texture_filter = anisotropic: the most bilinear taps a pixel takes along its footprint (2 to 16).
anisotropy = 8
; The modern renderer's geometry: float (the default: the course, the objects and the cars drawn from their
; model data, back faces culled and the near plane cut in float; scenery depth-tested plain; cars and
; shadows keep the game's order within 2 units) or game (the game's own captured polygons, as the Orvane
; culls them). Needs draw_distance = full. No effect with the orvane renderer or resolution = original.
geometry = float
; The version (D0006): sharp (the HD version: the picture scaled to the window, every dot square, at
; `resolution`) or crt (the CRT version: a CRT's picture at the window's size, scanlines, a phosphor mask
; and glow, drawn from the Orvane-sized picture at crt_resolution).
display = sharp
; With display = crt: 1x (the Orvane's own dots) or 2x (each line drawn twice as fine, then averaged:
; less shimmer).
crt_resolution = 2x
; With display = crt: the phosphor mask, aperture (stripes, as a Trinitron), slot (stripes cut in
; slots, as most TVs), shadow (dots) or none. Below about 1080 lines only the scanlines are drawn.
crt_mask = aperture
; With display = crt: how deep the scanlines and the mask are, 0 to 100.
crt_strength = 70
; With display = crt: on draws each field as a CRT's beam does, a band rolling down over the display's
; refreshes (4 a field at 240 Hz, 2 at 120 Hz) with the phosphor fading behind it, for a CRT's motion
; clarity. Needs 120 Hz or more; G-Sync / FreeSync may stay on. At 120 or 240 Hz the game then runs
; 0.1% fast (60.00 fields a second), the sound pitched to match. Dimmer than off, and it can flicker as
; a CRT did; on a display that cannot pace it, it falls back to off (said once).
crt_beam = off
; With crt_beam = on: the beam's brightness, 25 to 100. Lower makes bright areas strobe as fully as dark
; ones (35: white too) but dims the picture; 100 keeps the brightness, and bright areas barely strobe.
crt_beam_brightness = 60

[debug]
; A CSV of per-field timings is written to this file when set (empty: none).
frame_log = 
)ini";
