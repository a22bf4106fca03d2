package net.squadrun.game;

// A stand-in for the host activity: it records every advertisement call the game makes, in order.
public class SquadRunActivity {
    private static final StringBuilder calls = new StringBuilder();

    public static void loadAdChaping() { record("loadAdChaping"); }

    public static void showAdGame() { record("showAdGame"); }

    public static void showAdsShopJni() { record("showAdsShopJni"); }

    // The calls since the last take, space-separated.
    public static String takeCalls() {
        String taken = calls.toString();
        calls.setLength(0);
        return taken;
    }

    private static void record(String name) {
        if (calls.length() > 0) calls.append(' ');
        calls.append(name);
    }
}
