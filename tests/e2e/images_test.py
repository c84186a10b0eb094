"""The real velmora in a real window: chase images appear, a letter key makes the picture
stay, ESC ends the program at once with status 0."""

import time

from harness import count, screen_when

# ESC to exit, timed from the start of xdotool, takes about 35 ms here: half a second is more
# than ten times that, and still short of what a user would notice as a lag.
ESC_EXIT_SECONDS = 0.5


def test_images_a_letter_makes_the_picture_stay_and_esc_ends(display, program):
    velmora = program("velmora")
    # The intro ends with any key; the images follow.
    time.sleep(1.5)
    display.key("space")
    assert screen_when(display, lambda s: count(s, 12) > 0 and count(s, 8) > 0), \
        "no image with colour 12 and colour 8 pixels appeared"
    # A letter key switches the wait on: the picture after the next image stays.
    display.key("a")
    time.sleep(3)
    first = display.screen()
    time.sleep(2.5)
    second = display.screen()
    assert first == second, "the picture changed while the program was waiting"
    assert count(second, 12) > 0, "the waiting picture has no final ring"
    start = time.monotonic()
    display.key("Escape")
    status, elapsed = velmora.wait(5, since=start)
    print(f"ESC to exit: {elapsed * 1000:.0f} ms")
    assert status == 0, f"exit status {status}"
    assert elapsed < ESC_EXIT_SECONDS, f"ESC took {elapsed:.3f} s to end the program"
